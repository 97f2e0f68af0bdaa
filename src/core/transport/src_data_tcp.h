// CSrcDataTCP: a receiver's byte stream from a TCP server (a serial-to-
// network bridge, for example) instead of a local serial port. It keeps the
// serial source's interfaces and framing (with the TCP differences), but
// reads a socket on its own receive thread, delivers every 100 ms and sends
// at once, without holding commands.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "transport/src_data_serial.h"

namespace zelvo {

struct TcpAddress {
  int a = 127, b = 0, c = 0, d = 1;
  int port = 7555;
  bool operator==(const TcpAddress&) const = default;
};

// The address of a port setting that begins with "TCP:" (any case): four
// address numbers and a port ("TCP:10.0.0.7:4001") give that address and
// port; anything else gives 127.0.0.1 and, as the port, the first number
// after the prefix, or 7555 when there is none.
TcpAddress ParseTcpAddress(const std::string& setting);

}  // namespace zelvo

class CSrcDataTCP : public CSrcDataSerial {
 public:
  static constexpr int kReceiveSize = 100000;     // one recv at most
  static constexpr int kDeliveryLimit = 3686400;  // then reading waits for the tick
  static constexpr int kDeliveryPeriodMs = 100;
  static constexpr int kConnectTimeoutMs = 3000;
  static constexpr int kSendTimeoutMs = 2000;      // a send that cannot finish is dropped
  static constexpr int kReconnectPeriodMs = 1000;  // between attempts after a drop

  CSrcDataTCP(CSrcMeas* owner, const SourceSpec& spec);
  ~CSrcDataTCP() override;

  // Starts the receive thread and the two ticks; connects in Start.
  int Open(const char* name) override;
  void Start(bool isAux) override;
  int Close() override;
  // Code 1037 delivers and runs the periodic re-initialisation; code 1033
  // runs the Disable Broadcast Ephemeris and the ephemeris poll countdowns.
  void OnTimer(int code) override;
  void Housekeeping() override {}

  const zelvo::TcpAddress& Address() const { return m_Address; }
  bool Connected() const;
  bool LinkDown() const override { return m_TcpOpen && !Connected(); }
  // Bytes received and not yet delivered.
  int PendingBytes() const;
  void SetShutdownWait(std::chrono::milliseconds wait) { m_ShutdownWait = wait; }
  // Connections made again after the server dropped one (after Open).
  unsigned Reconnects() const;
  void SetReconnectPeriod(std::chrono::milliseconds period);

 protected:
  // Sends at once on the socket; Written when every byte went.
  SendResult Transmit(const std::uint8_t* bytes, int count, bool isAux, const char* heldLine,
                      const char* refusedLine) override;
  void ShowFramingReport(CData& store) override;

 private:
  struct ReceiveState;
  static void ReceiveMain(std::shared_ptr<ReceiveState> state);
  void Deliver();
  void LogSend(const std::uint8_t* bytes, int count);
  // A dropped connection and a reconnect, each told once: Error view, log
  // line, status bar.
  void ReportConnection();

  zelvo::TcpAddress m_Address;
  std::shared_ptr<ReceiveState> m_Recv;  // null while closed
  std::thread m_Thread;
  std::mutex m_SendLock;              // one send at a time, whole
  std::vector<std::uint8_t> m_Chunk;  // swapped with the delivery buffer
  int m_DeliveryTimer = 0;
  bool m_TcpOpen = false;
  unsigned m_DropsTold = 0;
  unsigned m_ReconnectsTold = 0;
  bool m_InTcpTick = false;
  std::chrono::milliseconds m_ShutdownWait{3000};
};
