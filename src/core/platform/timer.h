// The program's periodic timers: a table of 15 slots owned by the main
// window. A client asks for a timer with a code and a period and gets the
// slot's handle; each tick calls the client's OnTimer with that code. The
// ticking itself comes from a backend: a QTimer in the program, a manually
// stepped clock in the tests.
#pragma once

#include <array>
#include <functional>

class IPrompt;
class CTimerClient;

// Starts and stops the periodic tick of one timer id (1..15).
class ITimerBackend {
 public:
  virtual ~ITimerBackend() = default;
  virtual void StartTimer(int timerId, int periodMs) = 0;
  virtual void StopTimer(int timerId) = 0;
};

class CTimerTable {
 public:
  static constexpr int kSlots = 15;

  // sourceOpen tells whether ticks may be delivered; a tick while no data
  // source is open stops that timer instead.
  CTimerTable(ITimerBackend& backend, std::function<bool()> sourceOpen);
  ~CTimerTable();  // stops every slot

  CTimerTable(const CTimerTable&) = delete;
  CTimerTable& operator=(const CTimerTable&) = delete;

  // First free slot: starts its timer and returns slot + 1; 0 when all are busy.
  int Start(CTimerClient* client, int cookie, int periodMs);
  // Handles of 0 or less are ignored. Returns 0.
  int Stop(int handle);
  // Stops every timer of a client (when it is destroyed).
  void StopAll(const CTimerClient* client);
  // A tick of timer id (slot + 1) from the backend. Returns false for an id
  // the table does not know.
  bool OnTick(int timerId);

  int BusySlots() const;

  // The table of the main window, or null while there is none.
  static CTimerTable* Current();
  static void SetCurrent(CTimerTable* table);
  // Where "could not start/stop timers" is shown when there is no table.
  static void SetPrompt(IPrompt* prompt);

 private:
  struct Slot {
    int timerId = 0;  // 0 = free
    CTimerClient* client = nullptr;
    int cookie = 0;
  };
  ITimerBackend& m_Backend;
  std::function<bool()> m_SourceOpen;
  std::array<Slot, kSlots> m_Slots{};
};

// A receiver of timer ticks. Destroying a client stops its timers.
class CTimerClient {
 public:
  virtual ~CTimerClient();
  virtual void OnTimer(int code) = 0;

  // Starts a timer with code and period through the current table: the handle
  // (1..15), 0 when all slots are busy, -1 (and "Error: could not start
  // timers.") when there is no table.
  int StartTimer(int code, int periodMs);
  // Stops a timer by handle (<= 0 ignored); -1 (and "Error: could not stop
  // timers.") when there is no table.
  int StopTimer(int handle);
};

// Timer codes of the sources.
constexpr int kTimerPlayback = 1026;   // file playback and random data
constexpr int kTimerHousekeeping = 1033;  // serial source, 1000 ms
constexpr int kTimerSerialDelivery = 1034;  // serial port, 50 ms
constexpr int kTimerTcpDelivery = 1037;  // TCP, 100 ms
