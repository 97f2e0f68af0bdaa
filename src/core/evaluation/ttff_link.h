// The time-to-first-fix runner's link over the program's measured-data
// source: commands go out through the main source's send path (framed,
// held while the receiver withholds OkToSend, logged as sent), and the link
// counts as up while the main source is open and not lost.
#pragma once

#include "evaluation/ttff.h"

class CSrcMeas;
class CSrcDataSerial;

namespace zelvo::eval {

class CTtffMeasLink : public ITtffLink {
 public:
  explicit CTtffMeasLink(CSrcMeas& meas) : m_Meas(meas) {}

  Sent SendBinary(const Payload& payload) override;
  Sent SendSentence(const std::string& body) override;
  bool HeldPending() const override;
  bool NmeaMode() const override;
  bool LinkUp() const override;

 private:
  CSrcDataSerial* Serial() const;
  CSrcMeas& m_Meas;
};

}  // namespace zelvo::eval
