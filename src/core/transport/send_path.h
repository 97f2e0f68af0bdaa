// What the send path shares across the program: the receiver actions that
// wait for OkToSend (a protocol switch, a baud-rate change), the receiver
// control that finishes them and runs the periodic jobs of the serial
// sources, and the worker threads on which the deferred actions run.
#pragma once

#include <functional>
#include <mutex>
#include <string>

class CSrcMeas;

namespace zelvo {

struct PendingBaudChange {
  int baud = 0;  // 0 = none
  std::string parity = "NONE";
  std::string stopBits = "1";
};

// Application-wide deferred actions, registered by the receiver
// initialisation when its command was held, taken by the port that releases
// the held commands. Thread-safe.
class DeferredActions {
 public:
  static DeferredActions& Instance();

  void SetProtocolSwitch(int type);  // 2 = to NMEA, 3 = to binary, 0 = none
  int ProtocolSwitch() const;
  // Returns the pending switch and clears it, so that it runs once.
  int TakeProtocolSwitch();

  void SetBaudChange(int baud, std::string parity = "NONE", std::string stopBits = "1");
  PendingBaudChange BaudChange() const;
  // Returns the pending change and resets it to none, "NONE" and "1".
  PendingBaudChange TakeBaudChange();

  void Clear();

 private:
  mutable std::mutex m_Lock;
  int m_ProtocolSwitch = 0;
  PendingBaudChange m_Baud;
};

// The receiver control of the program (initialisation, protocol switching,
// target-software selection) as the serial sources reach it. Every
// operation has a do-nothing default.
class IReceiverControl {
 public:
  virtual ~IReceiverControl() = default;

  // Continuations of a held protocol switch or baud change. They run on a
  // worker thread of their own, never on the user-interface thread, while
  // that thread may be delivering data of the very source that started
  // them: whatever closes or re-opens sources must be handed over to the
  // user-interface thread.
  virtual void OnProtocolSwitched(CSrcMeas& /*owner*/, int /*type*/) {}
  virtual void OnDeferredBaudChange(CSrcMeas& /*owner*/, const PendingBaudChange& /*change*/) {}

  // Periodic re-initialisation: the interval in seconds (0 = off) and the
  // initialisation itself, sent without a dialog.
  virtual int ReinitIntervalSeconds() { return 0; }
  virtual void PeriodicReinit(CSrcMeas& /*owner*/) {}

  // A serial port has been opened: with target-software detection asked
  // for, the selection becomes undetermined again.
  virtual void OnSerialPortOpened() {}

  // The receiver-software selection prompt of the one-second tick: wanted
  // while the selection is undetermined (or detection is under way) and
  // detection is asked for; shown modally.
  virtual bool WantsTargetPrompt() { return false; }
  virtual void ShowTargetPrompt() {}
};

// The program's receiver control, or null (nothing is finished then).
void SetReceiverControl(IReceiverControl* control);
IReceiverControl* ReceiverControl();

// Runs job on a worker thread of its own. The threads are kept so that the
// program (and a test) can wait for them before it tears down what they use.
void StartDeferredWorker(std::function<void()> job);
// Waits until every worker has finished.
void WaitForDeferredWorkers();

}  // namespace zelvo
