/*
 * Keeps the timer slots and routes backend ticks to clients. Slot index i always has timer id and
 * handle i + 1. Clients reach a table only through the global current table, which SetCurrent
 * sets, so a client's calls return -1 while no table is set.
 */
#include "platform/timer.h"

#include "platform/prompt.h"

namespace {
CTimerTable* g_current = nullptr;
IPrompt* g_prompt = nullptr;

void Show(const char* text) {
  if (g_prompt != nullptr) g_prompt->MessageBox(text, "ZelvoDemo", IPrompt::kOk);
}
}  // namespace

CTimerTable::CTimerTable(ITimerBackend& backend, std::function<bool()> sourceOpen)
    : m_Backend(backend), m_SourceOpen(std::move(sourceOpen)) {}

CTimerTable::~CTimerTable() {
  // The global is cleared only when it points at this table.
  for (int i = 0; i < kSlots; ++i) Stop(i + 1);
  if (g_current == this) g_current = nullptr;
}

// With slots 1 and 2 busy, the third slot is taken, the backend starts timer 3, and 3 is returned.
int CTimerTable::Start(CTimerClient* client, int cookie, int periodMs) {
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = m_Slots[static_cast<std::size_t>(i)];
    if (s.timerId != 0) continue;
    s = {i + 1, client, cookie};
    m_Backend.StartTimer(i + 1, periodMs);
    return i + 1;
  }
  return 0;
}

int CTimerTable::Stop(int handle) {
  if (handle <= 0 || handle > kSlots) return 0;
  Slot& s = m_Slots[static_cast<std::size_t>(handle - 1)];
  if (s.timerId != 0) m_Backend.StopTimer(s.timerId);
  s = {};
  return 0;
}

void CTimerTable::StopAll(const CTimerClient* client) {
  for (int i = 0; i < kSlots; ++i)
    if (m_Slots[static_cast<std::size_t>(i)].client == client) Stop(i + 1);
}

// A tick for a known id while no source is open, or with no sourceOpen callback, stops that slot
// but still returns true.
bool CTimerTable::OnTick(int timerId) {
  if (timerId <= 0 || timerId > kSlots) return false;
  Slot& s = m_Slots[static_cast<std::size_t>(timerId - 1)];
  if (s.timerId == 0) return false;
  if (m_SourceOpen && m_SourceOpen()) {
    s.client->OnTimer(s.cookie);
  } else {
    Stop(timerId);
  }
  return true;
}

int CTimerTable::BusySlots() const {
  int n = 0;
  for (const Slot& s : m_Slots) n += s.timerId != 0;
  return n;
}

CTimerTable* CTimerTable::Current() { return g_current; }
void CTimerTable::SetCurrent(CTimerTable* table) { g_current = table; }
void CTimerTable::SetPrompt(IPrompt* prompt) { g_prompt = prompt; }

// Removes the client's slots, so a later tick never reaches a destroyed object.
CTimerClient::~CTimerClient() {
  if (g_current != nullptr) g_current->StopAll(this);
}

int CTimerClient::StartTimer(int code, int periodMs) {
  if (g_current == nullptr) {
    Show("Error: could not start timers.");
    return -1;
  }
  return g_current->Start(this, code, periodMs);
}

int CTimerClient::StopTimer(int handle) {
  if (g_current == nullptr) {
    Show("Error: could not stop timers.");
    return -1;
  }
  return g_current->Stop(handle);
}
