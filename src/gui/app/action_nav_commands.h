// CActionNavCommands: the receiver commands of the Action and Navigation
// menus (and a few polls). Each opens its dialog, which fills and checks the
// command's parameters; the core builds the bytes and they go to the main
// source when it is a serial-family source. The navigation commands first
// ask the receiver for its current parameters where the target software
// reports them.
#pragma once

#include <QTimer>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "commands/command_types.h"
#include "commands/misc_commands.h"
#include "dialogs/dlg_send.h"
#include "transport/src_meas.h"

class CData;
class CSrcData;

namespace zelvo::gui {

class CMainFrame;

class CActionNavCommands {
 public:
  explicit CActionNavCommands(CMainFrame& frame);
  ~CActionNavCommands();
  CActionNavCommands(const CActionNavCommands&) = delete;
  CActionNavCommands& operator=(const CActionNavCommands&) = delete;

  // Runs the command; false when it is not one of these.
  bool Run(int commandId);

  // Shown in the status bar when the receiver did not report its current
  // parameters in time.
  static constexpr char kNoCurrentParameters[] =
      "The receiver did not report its current parameters: the dialog shows the defaults.";

  // The MID of a navigation command (0 for other commands).
  static int NavMid(int commandId);
  // Whether a navigation command asks the receiver first.
  static bool AsksCurrent(int mid, int targetSoftware);

  // Kept between openings.
  SendDataState& SendState() { return m_SendState; }
  PeekPokeParams& PeekPokeState() { return m_PeekPoke; }

 private:
  class ReplyWaiter;

  CSrcMeas* Source() const;
  // The main source when a source is open and it can send; else null.
  CSrcData* SerialMain() const;
  bool Send(const Payload& payload);
  // An NMEA sentence: text is what goes between '$' and '*'.
  bool SendSentence(const std::string& text);
  void LogLine(const char* line);
  int Target() const;

  void SerialPort(bool dgps);
  void UartConfiguration();
  void OperatingMode();
  void IfBwMode();
  void RfPowerMode();
  void IfTestPoint();
  void ExternalInternalAgc();
  void LowPower();
  void CommandBuffering(QWidget* parent);
  void Apm();
  void MessageRate();
  void PeekPoke();
  void SendPeekPokeSeries(const PeekPokeParams& p);
  void TransmitSerialMessage();
  void Fixed(FixedCommand command, bool openResponse);
  void Navigation(int commandId);
  // The receiver's parameter report of a command, as it was sent.
  using Report = std::vector<std::uint8_t>;
  // Opens a navigation dialog on the report (null: the defaults) and sends.
  // asked: the receiver was asked for the report (and did not answer when
  // there is none).
  void OpenNavigation(int mid, const Report* report, bool asked = false);
  // Asks the receiver for a command's parameters; the dialog opens when they
  // come, or on the defaults when they do not.
  bool AskCurrent(int mid);

  CMainFrame& m_Frame;
  std::array<std::unique_ptr<ReplyWaiter>, CSrcMeas::kPendingReplies> m_Waiters;
  SendDataState m_SendState;
  PeekPokeParams m_PeekPoke;
  std::uint64_t m_PeekPokeSeries = 0;  // the running series, to stop an older one
  QTimer m_TcpTicker;
};

}  // namespace zelvo::gui
