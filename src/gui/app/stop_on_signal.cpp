#include "app/stop_on_signal.h"

#include <QApplication>
#include <QDialog>
#include <QThread>

#include "app/main_frame.h"
#include "app/zelvo_app.h"
#include "platform/stop_signals.h"

namespace zelvo::gui {
namespace {

// Every visible dialog is rejected, so that its exec() returns. A dialog
// opened after this (by the code that follows a closed one) is caught by
// the next try.
void CloseDialogs() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(w);
    if (dialog != nullptr && dialog->isVisible()) dialog->reject();
  }
}

}  // namespace

CStopOnSignal::CStopOnSignal(CZelvoDemoApp& app, CStopSignals& stopSignals)
    : m_App(app), m_Signals(stopSignals) {
  m_Retry.setInterval(20);
  connect(&m_Retry, &QTimer::timeout, this, [this] { TryFinish(); });
  if (!m_Signals.Ok()) return;
  m_Notifier = std::make_unique<QSocketNotifier>(m_Signals.Fd(), QSocketNotifier::Read);
  // The notifier stays enabled: a second signal finds the first one's work
  // under way and leaves it to finish.
  connect(m_Notifier.get(), &QSocketNotifier::activated, this, [this] { OnSignal(); });
}

CStopOnSignal::~CStopOnSignal() = default;

void CStopOnSignal::OnSignal() {
  m_Signals.Take();
  if (m_Done) return;
  m_Stopping = true;
  TryFinish();
}

void CStopOnSignal::TryFinish() {
  if (m_Done) return;
  CloseDialogs();
  // Only the main loop may end the program: inside a dialog's own loop the
  // code that opened it still has to return.
  const bool inMainLoop = m_MainLoop && QThread::currentThread()->loopLevel() <= 1 &&
                          QApplication::activeModalWidget() == nullptr;
  if (!inMainLoop) {
    if (!m_Retry.isActive()) m_Retry.start();
    return;
  }
  Exit();
}

bool CStopOnSignal::FinishBeforeMainLoop() {
  if (!m_Stopping || m_Done) return m_Done;
  Exit();
  return true;
}

void CStopOnSignal::Exit() {
  m_Done = true;
  m_Retry.stop();
  if (CMainFrame* frame = m_App.MainFrame())
    frame->ExitWithoutAsking();
  else
    QApplication::quit();
}

}  // namespace zelvo::gui
