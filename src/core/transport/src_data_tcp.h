// CSrcDataTCP: a receiver's byte stream from a TCP server (a serial-to-
// network bridge, for example) instead of a local serial port. It keeps the
// serial source's interfaces and framing (with the TCP differences), but
// reads a socket on its own receive thread, delivers every 100 ms and sends
// at once, without holding commands. A connection that fails or drops is
// tried again with growing pauses until the source closes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "transport/reconnect_backoff.h"
#include "transport/source_address.h"
#include "transport/src_data_serial.h"

class CSrcDataTCP : public CSrcDataSerial {
 public:
  static constexpr int kReceiveSize = 100000;     // one recv at most
  static constexpr int kDeliveryLimit = 3686400;  // then reading waits for the tick
  static constexpr int kDeliveryPeriodMs = 100;
  static constexpr int kConnectTimeoutMs = 3000;
  static constexpr int kSendTimeoutMs = 2000;  // a send that cannot finish is dropped

  CSrcDataTCP(CSrcMeas* owner, const SourceSpec& spec);
  ~CSrcDataTCP() override;

  // Starts the receive thread and the two ticks; connects in Start. A
  // malformed source string is refused with its message.
  int Open(const char* name) override;
  // Connects (bounded by kConnectTimeoutMs). A failure is shown with its
  // cause and remedy, and the receive thread goes on trying.
  void Start(bool isAux) override;
  int Close() override;
  // Code 1037 delivers and runs the periodic re-initialisation; code 1033
  // runs the Disable Broadcast Ephemeris and the ephemeris poll countdowns.
  void OnTimer(int code) override;
  void Housekeeping() override {}

  const zelvo::SourceAddress& Address() const { return m_Address; }
  bool Connected() const;
  // Bytes received and not yet delivered.
  int PendingBytes() const;
  void SetShutdownWait(std::chrono::milliseconds wait) { m_ShutdownWait = wait; }
  // Connections made by the receive thread after the first attempt (each
  // reconnection, whether or not anything valid came over it).
  unsigned Reconnects() const;
  // Whether a connection was ever made since the source was created.
  bool EverConnected() const { return m_EverConnected || Reconnects() > 0 || Connected(); }
  // Whether a failed first connection is tried again (the program and the
  // recorder) or left failed (a one-shot command). On by default.
  void SetRetryFirstConnection(bool retry) { m_RetryFirst = retry; }
  // The pauses between attempts (tests shorten them); from the next Open.
  void SetReconnectPauses(std::chrono::milliseconds first, std::chrono::milliseconds cap);

  // Down from a failed first connection or a drop until a valid message
  // arrives over a new connection.
  bool LinkDown() const override { return m_LinkDown; }
  int ReconnectAttempt() const override;

 protected:
  // Sends at once on the socket; Written when every byte went.
  SendResult Transmit(const std::uint8_t* bytes, int count, bool isAux, const char* heldLine,
                      const char* refusedLine) override;
  void ShowFramingReport(CData& store) override;
  // The bytes of one delivery tick, in order; the TCP source frames them.
  virtual void OnReceived(const std::uint8_t* data, long count);
  // A connection was made (the first or a reconnection), before any byte
  // received over it reaches OnReceived.
  virtual void OnConnection() {}
  // Sends a request of the source's own to the server (not a command to the
  // receiver: nothing is logged or timed); false when it could not go whole.
  bool SendToServer(const std::string& text);
  // Logs bytes sent as one line: prefix (e.g. "TCPx: 0x"), then the first
  // 4000 bytes in hexadecimal.
  void LogSend(const char* prefix, const std::uint8_t* bytes, int count);

 private:
  struct ReceiveState;
  static void ReceiveMain(std::shared_ptr<ReceiveState> state);
  void Deliver();
  // A lost link and its return (a valid message over a new connection),
  // each told once per outage: Error view, log line, status bar.
  void ReportConnection();
  void TellLinkBack();

  zelvo::SourceAddress m_Address;
  std::string m_AddressError;            // why the source string is refused; empty when good
  std::shared_ptr<ReceiveState> m_Recv;  // null while closed
  std::thread m_Thread;
  std::mutex m_SendLock;              // one send at a time, whole
  std::vector<std::uint8_t> m_Chunk;  // swapped with the delivery buffer
  std::vector<std::size_t> m_ConnectedAt;
  int m_DeliveryTimer = 0;
  bool m_TcpOpen = false;
  unsigned m_DropsTold = 0;
  unsigned m_ConnectsCounted = 0;  // reconnections added to the link counters
  bool m_LinkDown = false;
  bool m_RetryFirst = true;
  bool m_EverConnected = false;
  std::uint64_t m_MessagesSeen = 0;    // the link counters' messages at the last tick
  std::uint64_t m_MessagesAtDown = 0;  // ... when the link went down
  unsigned m_ConnectsAtDown = 0;
  int m_FirstPauseMs = zelvo::CReconnectBackoff::kFirstMs;
  int m_PauseCapMs = zelvo::CReconnectBackoff::kCapMs;
  bool m_InTcpTick = false;
  std::chrono::milliseconds m_ShutdownWait{3000};
};
