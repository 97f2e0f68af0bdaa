// The aiding responder: while an EE file is loaded it sees every message from
// the receiver, answers the receiver's ephemeris requests with batches of
// predicted ephemerides (MID 232 SID 1, or $ROVA107/$ROVA108 in NMEA), moves
// on at each acknowledgement and repeats an unacknowledged response after 6 s.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "aiding/ee_store.h"
#include "messages/cdata.h"

namespace zelvo {

// The active data source's send operations.
class IAidingSender {
 public:
  virtual ~IAidingSender() = default;
  // A binary payload, MID first; the sender frames it.
  virtual bool SendData(const std::uint8_t* payload, int length) = 0;
  // An NMEA sentence without its "$" and checksum (NUL-terminated; `length`
  // excludes the NUL); the sender adds "$", "*hh" and CR LF.
  virtual bool SendNMEAData(const char* text, int length) = 0;
};

// Message kinds: SID x 256 + 56.
enum AidingKind : int {
  kAidingNone = 0,
  kAidingRequest = 312,  // SID 1, $ROVA151
  kAidingStatus = 568,   // SID 2, $ROVA152
  kAidingClock = 1080,   // SID 4, $ROVA155
  kAidingAck = 65336,    // SID 255, $ROVA154
};

constexpr int kAidingClockItems = 12;
constexpr int kAidingResponseBytes = 500;  // MID, SID and the 498-byte response
constexpr int kAidingEntryBytes = 61;
constexpr std::uint32_t kAidingRepeatMs = 6000;

struct AidingClockItem {
  std::uint8_t prn;
  std::uint16_t sequence;
  std::int32_t correction;
};

// A decoded aiding message. Only the members of its kind are meaningful.
struct AidingMessage {
  int kind;
  std::uint8_t flags;  // request: time-valid flags
  std::uint16_t week;
  std::uint32_t timeOfWeek;
  std::uint32_t satMask;  // 0: all satellites
  std::uint32_t statusMasks[3];
  AidingClockItem clock[kAidingClockItems];
  std::uint8_t ackMid;
  std::uint8_t ackSid;
};

// Decode one binary payload (MID first) or one NMEA sentence (from "$"; the
// checksum and line end may follow). Anything that is not a well-formed
// aiding message gives kind 0. Never reads past `length`.
AidingMessage DecodeAidingBinary(const std::uint8_t* payload, int length);
AidingMessage DecodeAidingNmea(const char* text, int length);

// A response as the receiver gets it: the 500-byte payload, or the sentence
// text without "$" and checksum. The NMEA form returns the text length, or
// -1 when it does not fit (never with a capacity of kAidingNmeaCapacity).
void FormatAidingBinary(const AidingResponse& response, std::uint8_t out[kAidingResponseBytes]);
constexpr std::size_t kAidingNmeaCapacity = 1024;
int FormatAidingNmea(const AidingResponse& response, char* out, std::size_t capacity);

class CAidingResponder : public IMessageTap {
 public:
  using TickFn = std::function<std::uint32_t()>;
  // Milliseconds of a monotonic clock, wrapping at 2^32.
  static std::uint32_t SystemTick();

  explicit CAidingResponder(CEeStore& store, TickFn tick = &SystemTick);

  // The source that responses go to (null: none; responses are then dropped
  // while the batch state moves on as if they had been sent).
  void SetSender(IAidingSender* sender) { m_Sender.store(sender, std::memory_order_release); }

  void OnBinaryMessage(const std::uint8_t* payload, int length) override;
  void OnNmeaSentence(const char* text, int length) override;

  // Handles one decoded message; `nmea` tells the form it came in.
  void Handle(const AidingMessage& message, bool nmea);

 private:
  CEeStore& m_Store;
  TickFn m_Tick;
  std::atomic<IAidingSender*> m_Sender{nullptr};
};

}  // namespace zelvo
