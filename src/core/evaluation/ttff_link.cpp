/*
 * Adapts the measured-data source to the time-to-first-fix runner's link interface. Each call
 * looks up the main source and acts only when it belongs to the serial family. Send results map to
 * Written, Held or Failed, and NMEA mode is read from the document sink.
 */
#include "evaluation/ttff_link.h"

#include "platform/host.h"
#include "transport/src_data_serial.h"
#include "transport/src_meas.h"

namespace zelvo::eval {

CSrcDataSerial* CTtffMeasLink::Serial() const {
  CSrcData* main = m_Meas.MainSource();
  if (main == nullptr || !main->IsSerialFamily()) return nullptr;
  return static_cast<CSrcDataSerial*>(main);
}

ITtffLink::Sent CTtffMeasLink::SendBinary(const Payload& payload) {
  CSrcDataSerial* s = Serial();
  if (s == nullptr) return Sent::Failed;
  if (s->SendData(payload.data(), static_cast<int>(payload.size()))) return Sent::Written;
  // A refused send counts as Held only when the serial source reports that it kept the bytes;
  // otherwise it is Failed.
  return s->LastSendHeld() ? Sent::Held : Sent::Failed;
}

ITtffLink::Sent CTtffMeasLink::SendSentence(const std::string& body) {
  CSrcDataSerial* s = Serial();
  if (s == nullptr) return Sent::Failed;
  if (s->SendNMEAData(body.data(), static_cast<int>(body.size()), true)) return Sent::Written;
  return s->LastSendHeld() ? Sent::Held : Sent::Failed;
}

bool CTtffMeasLink::HeldPending() const {
  CSrcDataSerial* s = Serial();
  return s != nullptr && s->SerCom().HeldSize() > 0;
}

bool CTtffMeasLink::NmeaMode() const {
  const IDocumentSink* doc = m_Meas.Services().document;
  return doc != nullptr && doc->NmeaMode();
}

bool CTtffMeasLink::LinkUp() const {
  const CSrcDataSerial* s = Serial();
  return s != nullptr && !s->LinkDown();
}

}  // namespace zelvo::eval
