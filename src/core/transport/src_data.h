// CSrcData: the base of every concrete data source (serial, TCP, recorded
// files, random data). It owns its decoded-message store and runs the
// per-message side effects that every source shares.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "messages/cdata.h"
#include "monitor/link_status.h"
#include "platform/clock.h"

namespace zelvo {
class CLinkCounters;
}

class CSrcMeas;

class CSrcData {
 public:
  CSrcData(CSrcMeas* owner, std::string name);
  virtual ~CSrcData();

  CSrcData(const CSrcData&) = delete;
  CSrcData& operator=(const CSrcData&) = delete;

  // A non-empty name replaces the source name. Returns 1 on success.
  virtual int Open(const char* name);
  virtual void Start(bool isAux);
  virtual int Close();
  // Files read and dispatch the next piece; random data generates one set.
  virtual CData* Pump();
  virtual void Restart();

  // The serial family (serial and TCP) can send; the relays and the command
  // dialogs use only these.
  virtual bool IsSerialFamily() const { return false; }
  virtual bool SendData(const std::uint8_t* payload, int length);
  virtual bool SendNMEAData(const char* text, int length);
  // The file family shows its progress and can pause.
  virtual bool IsFileFamily() const { return false; }
  virtual void ShowProgress() {}
  virtual void SetPause(bool /*pause*/) {}
  // A recording's playback: how far it has come in percent of the file
  // (-1: not a recording) and whether it has reached the end.
  virtual int PlaybackPercent() const { return -1; }
  virtual bool PlaybackFinished() const { return false; }
  // The health counters of the byte stream (framing faults included), null
  // for a source that keeps none.
  virtual zelvo::CLinkCounters* LinkCounters() { return nullptr; }
  // A live source that receives bytes but no valid message says so; empty
  // while there is nothing to say.
  virtual const std::string& NoMessageWarning() const;

  // Side effects after each complete message. live: the message came through
  // a serial or TCP source.
  void RunBinarySideEffects(bool live);
  void RunNmeaSideEffects();

  // How fresh this source's data is: the opening, each chunk of bytes (the
  // serial family) and each navigation message stamp it.
  const zelvo::CDataAge& Age() const { return m_Age; }
  void NoteOpened() { m_Age.Opened(m_Clock->NowMs()); }
  void NoteBytes() { m_Age.OnBytes(m_Clock->NowMs()); }
  // Every message the source dispatches (one comparison for most of them).
  void NoteMessage(const CData& message) {
    if (zelvo::IsNavigationMessage(message.mid, message.text, message.textLen,
                                   message.TextSource()))
      m_Age.OnNavMessage(m_Clock->NowMs());
  }
  // A live receiver link (a serial port or a TCP connection) that times its
  // bytes and knows when it is lost.
  virtual bool IsReceiverLink() const { return false; }
  // The port or the connection is gone, or was never made, and no valid
  // message has come since (the source tries again meanwhile).
  virtual bool LinkDown() const { return false; }
  // The reconnection attempt running (1 for the first), 0 when the source
  // is not reconnecting.
  virtual int ReconnectAttempt() const { return 0; }

  // The clock of the data age and the periodic re-initialisation (tests step
  // their own).
  void SetClock(const IClock* clock) { m_Clock = clock != nullptr ? clock : &IClock::System(); }
  const IClock& Clock() const { return *m_Clock; }

  CSrcMeas* Owner() const { return m_Owner; }
  const std::string& Name() const { return m_Name; }
  CData& Store() { return m_Data; }

 protected:
  // Live-only hooks of the send path.
  virtual void OkToSendModeCheck() {}
  virtual void SetOkToSend(bool /*ok*/) {}

  void LogLine(const char* text);

  CSrcMeas* m_Owner;
  std::unique_ptr<CData> m_Store;  // large: kept on the heap
  CData& m_Data;
  std::string m_Name;
  const IClock* m_Clock = &IClock::System();
  zelvo::CDataAge m_Age;
};
