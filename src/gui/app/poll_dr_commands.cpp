/*
 * Dispatches menu command ids for receiver polls and ZelvoDR commands. Each case builds a payload
 * with the core's builders, either directly or from the parameters of an accepted modal dialog,
 * and writes it through the main frame's document. Poll cases also bring up the Response view,
 * while set commands only send. The generic sensor parameter dialog gets a send callback and is
 * registered with the source while it is open, so the receiver's answer to its poll reaches it.
 */
#include "app/poll_dr_commands.h"

#include "app/command_ids.h"
#include "app/feed_doc.h"
#include "app/main_frame.h"
#include "app/zelvo_app.h"
#include "commands/dr_commands.h"
#include "commands/misc_commands.h"
#include "dialogs/dlg_dr.h"
#include "dialogs/dlg_poll_bt_paired_dev.h"

namespace zelvo::gui {

// Nothing is written when there is no document, when the frame's source is not open, or when the
// builder gave an empty payload. Each of these returns false; otherwise the result is what
// SendData returns.
bool CPollDrCommands::Send(const Payload& payload) {
  CFeedDoc* doc = m_Frame.Document();
  return doc != nullptr && m_Frame.SourceOpen() && !payload.empty() &&
         doc->SendData(payload.data(), static_cast<int>(payload.size()));
}

void CPollDrCommands::Poll(const Payload& payload) {
  // The send result is ignored, so the Response view is shown even when nothing went out.
  Send(payload);
  m_Frame.ShowResponseView();
}

bool CPollDrCommands::Run(int id) {
  IPrompt& prompt = m_Frame.App().Prompt();
  switch (id) {
    case cmd::kPollEphemerisState:
      Poll(BuildFixed(FixedCommand::kEphemerisState));
      return true;
    case cmd::kPollBtAddress:
      Poll(BuildFixed(FixedCommand::kBtAddress));
      return true;
    case cmd::kPollBtNumPaired:
      Poll(BuildFixed(FixedCommand::kBtPairedCount));
      return true;
    case cmd::kPollBtDynamicConfig:
      Poll(BuildFixed(FixedCommand::kBtDynamicConfig));
      return true;
    case cmd::kPollBtPairedDevice: {
      CPollBTPairedDev dlg(prompt, {}, &m_Frame);
      if (dlg.exec() == QDialog::Accepted) Poll(BuildBtPaired(dlg.Params()));
      return true;
    }
    case cmd::kDrPollValidity:
      Poll(BuildFixed(FixedCommand::kDrPollValidity));
      return true;
    case cmd::kDrPollGyroFactoryCal:
      Poll(BuildFixed(FixedCommand::kDrPollGyroCal));
      return true;
    case cmd::kDrPollSensorParams:
      Poll(BuildFixed(FixedCommand::kDrPollSensorParams));
      return true;
    case cmd::kDrNavModeControl: {
      CDlgDrNavModing dlg(prompt, {}, &m_Frame);
      if (dlg.exec() == QDialog::Accepted) Send(BuildDrNavMode(dlg.Params()));
      return true;
    }
    case cmd::kDrGyroFactoryCal: {
      CDlgDrGyrFactCal dlg(prompt, {}, &m_Frame);
      if (dlg.exec() == QDialog::Accepted) Send(BuildDrGyroCal(dlg.Params()));
      return true;
    }
    case cmd::kDrSensorParams: {
      CDlgDrSensParam dlg(prompt, {}, &m_Frame);
      if (dlg.exec() == QDialog::Accepted) Send(BuildDrSensorParams(dlg.Params()));
      return true;
    }
    case cmd::kDrInitialUserInput: {
      CDlgDrInitialUserInput dlg(prompt, {}, &m_Frame);
      if (dlg.exec() == QDialog::Accepted) Send(BuildDrInitialUserInput(dlg.Params()));
      return true;
    }
    case cmd::kDrGenericSensorParam:
      GenericSensorParameters();
      return true;
    default:
      return false;
  }
}

void CPollDrCommands::GenericSensorParameters() {
  CFeedDoc* doc = m_Frame.Document();
  CDlgDrSensorParam dlg(
      m_Frame.App().Prompt(), [this] { return Send(BuildDrGenericSensorPoll()); }, {}, &m_Frame);
  // While the dialog is open the receiver's answer to the poll reaches it.
  if (doc != nullptr) doc->Source().SetDrSensorDialog(&dlg);
  const int result = dlg.exec();
  // The dialog is deregistered only when the frame still holds the document it was registered on.
  // The set command goes out only on acceptance.
  if (doc != nullptr && m_Frame.Document() == doc) doc->Source().SetDrSensorDialog(nullptr);
  if (result == QDialog::Accepted) Send(BuildDrGenericSensorSet(dlg.Params()));
}

}  // namespace zelvo::gui
