// CSrcDataGpsd: a receiver that gpsd owns, read through gpsd's socket. It
// connects and reconnects like the TCP source (same texts), asks gpsd for the
// device's bytes unchanged and frames them as a direct connection would;
// gpsd's own reports between them only steer the source. Commands go to the
// receiver through gpsd's control socket when one is known.
#pragma once

#include <string>
#include <vector>

#include "transport/gpsd_stream.h"
#include "transport/src_data_tcp.h"

class CSrcDataGpsd : public CSrcDataTCP {
 public:
  static constexpr const char* kNoControlReason =
      "gpsd owns the port; start gpsd with a control socket to send commands";
  static constexpr int kControlTimeoutMs = 2000;

  CSrcDataGpsd(CSrcMeas* owner, const SourceSpec& spec);

  int Open(const char* name) override;
  void OnTimer(int code) override;

  // Why commands cannot be sent; empty when they can (through the control
  // socket, to the device read, else to gpsd's first device).
  std::string CommandsReason() const;
  // The control socket used for commands: the one named in the source
  // string, else the first of the usual places that exists for a gpsd on
  // this machine; empty when none.
  const std::string& ControlPath() const { return m_Control; }
  // The usual places (tests clear them).
  void SetControlCandidates(std::vector<std::string> paths);
  const zelvo::CGpsdSession& Session() const { return m_Session; }

 protected:
  SendResult Transmit(const std::uint8_t* bytes, int count, bool isAux, const char* heldLine,
                      const char* refusedLine) override;
  void OnReceived(const std::uint8_t* data, long count) override;
  void OnConnection() override;

 private:
  void React(const zelvo::CGpsdSession::Reaction& reaction);
  void Tell(const std::string& text);
  void FindControl();

  zelvo::CGpsdStream m_Stream;
  zelvo::CGpsdSession m_Session;
  std::vector<std::uint8_t> m_Raw;  // the receiver's bytes of one delivery
  std::vector<zelvo::GpsdReport> m_Reports;
  std::vector<std::string> m_ControlCandidates{"/run/gpsd.sock", "/var/run/gpsd.sock"};
  std::string m_Control;
  bool m_RawThisSecond = false;
};

namespace zelvo {

// Writes a command's bytes to a device through gpsd's control socket
// ("&DEVICE=hex"); true when gpsd answered OK. error gets the reason
// otherwise.
bool GpsdControlWrite(const std::string& socketPath, const std::string& device,
                      const std::uint8_t* bytes, int count, int timeoutMs, std::string& error);

// Asks gpsd at host:port for its devices (the device choice of Data Source
// Setup); false with the reason when gpsd did not answer within timeoutMs.
bool QueryGpsdDevices(const std::string& host, int port, int timeoutMs,
                      std::vector<GpsdDevice>& devices, std::string& error);

}  // namespace zelvo
