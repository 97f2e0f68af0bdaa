/*
 * Keeps three pieces of process-wide state for the send path: the pending deferred actions behind
 * one mutex, the registered receiver control in an atomic pointer, and a list of worker threads
 * behind a second mutex. Each Take call reads and clears its value under a single hold of the
 * lock, so a pending action is handed out to one caller only. StartDeferredWorker joins finished
 * threads before adding a new one. WaitForDeferredWorkers removes and joins workers one at a time
 * until it finds the list empty.
 */
#include "transport/send_path.h"

#include <atomic>
#include <list>
#include <memory>
#include <thread>

namespace zelvo {

// A function-local static, so it is built on the first call, and C++ makes that first construction
// thread-safe.
DeferredActions& DeferredActions::Instance() {
  static DeferredActions instance;
  return instance;
}

void DeferredActions::SetProtocolSwitch(int type) {
  std::lock_guard lock(m_Lock);
  m_ProtocolSwitch = type;
}

int DeferredActions::ProtocolSwitch() const {
  std::lock_guard lock(m_Lock);
  return m_ProtocolSwitch;
}

// Reading and clearing happen under one lock hold, so two ports releasing at once cannot both
// receive the same switch.
int DeferredActions::TakeProtocolSwitch() {
  std::lock_guard lock(m_Lock);
  const int type = m_ProtocolSwitch;
  m_ProtocolSwitch = 0;
  return type;
}

void DeferredActions::SetBaudChange(int baud, std::string parity, std::string stopBits) {
  std::lock_guard lock(m_Lock);
  m_Baud = {baud, std::move(parity), std::move(stopBits)};
}

PendingBaudChange DeferredActions::BaudChange() const {
  std::lock_guard lock(m_Lock);
  return m_Baud;
}

// The reset value is the struct's defaults: baud 0, parity "NONE", stop bits "1", which
// BaudChange().baud == 0 reads as nothing pending.
PendingBaudChange DeferredActions::TakeBaudChange() {
  std::lock_guard lock(m_Lock);
  PendingBaudChange taken = m_Baud;
  m_Baud = {};
  return taken;
}

void DeferredActions::Clear() {
  std::lock_guard lock(m_Lock);
  m_ProtocolSwitch = 0;
  m_Baud = {};
}

namespace {

std::atomic<IReceiverControl*> g_control{nullptr};

// The worker threads, each with a flag that it has finished; finished ones
// are joined whenever a new one starts.
struct Worker {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> done;
};
std::mutex g_workerLock;
std::list<Worker> g_workers;

// Must be called with g_workerLock held. It joins only threads whose done flag is set, so join
// waits just for the thread to exit and never for a running job.
void ReapFinished() {
  for (auto it = g_workers.begin(); it != g_workers.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = g_workers.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

void SetReceiverControl(IReceiverControl* control) {
  g_control.store(control);
}
IReceiverControl* ReceiverControl() {
  return g_control.load();
}

void StartDeferredWorker(std::function<void()> job) {
  std::lock_guard lock(g_workerLock);
  ReapFinished();
  auto done = std::make_shared<std::atomic<bool>>(false);
  // done is shared between the thread and the list entry, so the flag stays valid whichever of the
  // two is released first.
  std::thread t([job = std::move(job), done] {
    job();
    done->store(true);
  });
  g_workers.push_back({std::move(t), done});
}

// A worker started by a job while this runs is appended and picked up on a later round. The
// function returns only when it finds the list empty.
void WaitForDeferredWorkers() {
  for (;;) {
    std::thread t;
    {
      std::lock_guard lock(g_workerLock);
      if (g_workers.empty()) return;
      t = std::move(g_workers.front().thread);
      g_workers.pop_front();
    }
    t.join();  // outside the lock: the job may start further workers
  }
}

}  // namespace zelvo
