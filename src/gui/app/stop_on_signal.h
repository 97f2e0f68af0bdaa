// CStopOnSignal: SIGTERM and SIGINT end the program cleanly in every state.
// Modal dialogs (the start-up Data Source Setup among them, message boxes,
// file dialogs) run event loops of their own: they are closed first, and the
// program then ends from its main loop as Exit does, the log closed with its
// close line. A signal that arrives during the start-up ends the program
// once the start-up has returned, without entering the main loop. Signals
// stay watched until the program ends.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>

namespace zelvo {
class CStopSignals;
}

namespace zelvo::gui {

class CZelvoDemoApp;

class CStopOnSignal : public QObject {
 public:
  // Watches stopSignals (which must be Ok() to do anything) for app.
  CStopOnSignal(CZelvoDemoApp& app, CStopSignals& stopSignals);
  ~CStopOnSignal() override;

  // Whether a stop signal has arrived.
  bool Stopping() const { return m_Stopping; }
  // Called just before the main loop starts (QApplication::exec).
  void MainLoopStarting() { m_MainLoop = true; }
  // After the start-up: when a stop signal has arrived already, ends the
  // program as Exit does (without a main loop) and returns true.
  bool FinishBeforeMainLoop();

 private:
  void OnSignal();
  // Closes the modal dialogs and, once none is left and control is back in
  // the main loop, exits; otherwise tries again shortly.
  void TryFinish();
  void Exit();

  CZelvoDemoApp& m_App;
  CStopSignals& m_Signals;
  std::unique_ptr<QSocketNotifier> m_Notifier;
  QTimer m_Retry;
  bool m_Stopping = false;
  bool m_MainLoop = false;
  bool m_Done = false;
};

}  // namespace zelvo::gui
