// CReceiverHost: the program's side of the receiver initialisation and
// protocol switching. It answers the target software, runs the dialogs,
// runs later steps on the user-interface thread, and is the receiver control
// that the serial sources reach (continuations, periodic re-initialisation,
// target-software detection when a port opens, the selection prompt).
#pragma once

#include <optional>

#include "app/receiver_commands.h"
#include "commands/receiver_reports.h"
#include "transport/receiver_init.h"

namespace zelvo::gui {

class CMainFrame;
class CZelvoDemoApp;

class CReceiverHost : public IInitHost, public CReceiverControl {
 public:
  CReceiverHost(CMainFrame& frame, CZelvoDemoApp& app);

  // IInitHost
  int TargetSoftware() override;
  bool EditReceiverInit(bool drVariant) override;
  bool EditNmeaSetup(NmeaSetup& setup) override;
  bool EditKc2xSetup(Kc2xSetup& setup) override;
  void RunLater(int delayMs, std::function<void()> job) override;
  IInitCommands& Commands() override { return m_Commands; }

  // IReceiverControl: the target software.
  void OnSerialPortOpened() override;
  bool WantsTargetPrompt() override;
  void ShowTargetPrompt() override;

 private:
  CMainFrame& m_Frame;
  CZelvoDemoApp& m_App;
  CReceiverCommands m_Commands;
  // The initialisation dialogs remember these for this run only.
  std::optional<ResetChoice> m_InitChoice;
  std::optional<int> m_UtcOffset;
};

}  // namespace zelvo::gui
