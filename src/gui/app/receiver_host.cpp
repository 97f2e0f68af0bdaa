#include "app/receiver_host.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include "app/feed_doc.h"
#include "app/main_frame.h"
#include "app/zelvo_app.h"
#include "dialogs/dlg_ri.h"
#include "dialogs/dlg_select_nmea.h"
#include "dialogs/dlg_sw_cfg.h"

namespace zelvo::gui {

CReceiverHost::CReceiverHost(CMainFrame& frame, CZelvoDemoApp& app)
    : CReceiverControl(static_cast<IInitHost&>(*this)), m_Frame(frame), m_App(app) {}

int CReceiverHost::TargetSoftware() {
  return m_App.Target().Number();
}

bool CReceiverHost::EditReceiverInit(bool drVariant) {
  if (drVariant) {
    CDlgDrNavInit dlg(m_App.Ini(), m_App.Prompt(), &m_Frame, m_InitChoice);
    if (dlg.exec() != QDialog::Accepted) return false;
    m_InitChoice = dlg.Choice();
    return true;
  }
  InitDialogState state;
  state.choice = m_InitChoice;
  state.sessionUtcOffset = m_UtcOffset;
  if (CFeedDoc* doc = m_Frame.Document(); doc != nullptr && doc->IsOpen()) {
    state.fix = doc->Source().CurrentFix();
    state.receiverUtcOffset = doc->Source().Reports().GpsUtcOffset();
  }
  CDlgRI dlg(m_App.Ini(), m_App.Prompt(), &m_Frame, state);
  if (dlg.exec() != QDialog::Accepted) return false;
  m_InitChoice = dlg.Choice();
  m_UtcOffset = dlg.Settings().utcOffset;
  return true;
}

bool CReceiverHost::EditNmeaSetup(NmeaSetup& setup) {
  CDlgSelectNMEA dlg(m_App.Prompt(), &m_Frame);
  if (dlg.exec() != QDialog::Accepted) return false;
  const NmeaModeParams& p = dlg.Params();
  setup.rates = p.rates;
  setup.checksums = p.checksums;
  setup.baud = p.baud;
  setup.debugData = p.debugData;
  return true;
}

bool CReceiverHost::EditKc2xSetup(Kc2xSetup& setup) {
  CDlgSWCfg dlg(m_App.Prompt(), &m_Frame);
  if (dlg.exec() != QDialog::Accepted) return false;
  setup.config = dlg.Params().config;
  setup.baud = dlg.Params().baud;
  return true;
}

void CReceiverHost::RunLater(int delayMs, std::function<void()> job) {
  // Queued to the main window's thread (this may be a worker), then a
  // single-shot timer there: the window stays responsive meanwhile.
  QPointer<CMainFrame> frame(&m_Frame);
  QMetaObject::invokeMethod(
      &m_Frame,
      [frame, delayMs, job = std::move(job)] {
        if (frame) QTimer::singleShot(delayMs, frame.data(), job);
      },
      Qt::QueuedConnection);
}

void CReceiverHost::OnSerialPortOpened() {
  // With detection asked for, the receiver behind a newly opened port is
  // asked for its version; one not yet detected is unknown until it answers.
  CTargetSoftware& t = m_App.Target();
  if (!t.AutoDetect()) return;
  const int before = t.Number();
  t.OnSourceOpened(true);
  if (t.Number() != before) m_Frame.RebuildDrMenu();
}

bool CReceiverHost::WantsTargetPrompt() {
  const CTargetSoftware& t = m_App.Target();
  return t.AutoDetect() && t.Number() <= 0;
}

void CReceiverHost::ShowTargetPrompt() {
  // Not inside the source's tick: the dialog is modal.
  QPointer<CMainFrame> frame(&m_Frame);
  QTimer::singleShot(0, &m_Frame, [frame] {
    if (frame) frame->SelectTargetSoftware();
  });
}

}  // namespace zelvo::gui
