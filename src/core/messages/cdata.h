// CData: the decoded-message store. One per data source; holds the current
// MID/SID, the last record of every message kind, the MID 255 text and the
// text of the last message that has no decoder. Single-threaded by design:
// only the thread that frames and decodes touches it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "messages/records.h"

// Sees every message while an extended-ephemeris file is loaded, before the
// store decodes it (the aiding responder).
class IMessageTap {
 public:
  virtual ~IMessageTap() = default;
  virtual void OnBinaryMessage(const std::uint8_t* payload, int length) = 0;
  virtual void OnNmeaSentence(const char* text, int length) = 0;
};

class CData {
 public:
  // Largest MID 255 text the store keeps (the longest sentence the TCP
  // framing accepts), without its NUL.
  static constexpr int kTextCapacity = 100002;
  static constexpr int kSwVersionCapacity = 254;
  static constexpr int kUnknownTextCapacity = 5 + 2 * zelvo::kRxPayloadLimit;

  CData();
  virtual ~CData() = default;

  CData(const CData&) = default;
  CData& operator=(const CData&) = default;

  // Decodes one complete payload (MID first) into the record of its MID.
  // Returns 1; a null payload or a length of 0 or less decodes nothing and
  // returns 0.
  int Decode(const std::uint8_t* payload, int length);

  // Stores a line of text (with its two-character line end) as MID 255.
  int DecodeText(const char* text, int length);

  // Stores text as the MID 255 text buffer (bounded, NUL-terminated).
  void SetText(const char* text, int length);

  // MID 255 origin marker; shares its storage with the MID 10 Error ID.
  // -1 program error text, -2 auxiliary-port data, anything else NMEA.
  std::int16_t TextSource() const { return static_cast<std::int16_t>(error.errorId); }
  void SetTextSource(std::int16_t source) { error.errorId = static_cast<std::uint16_t>(source); }

  // The aiding responder sees every message while it is installed.
  static void SetMessageTap(IMessageTap* tap);
  static IMessageTap* MessageTap();

  // Current message.
  std::uint8_t mid = 0;
  std::uint8_t sid = 0;

  // Records, one per message kind, each holding the last message of its kind.
  zelvo::MeasNavRecord measNav{};          // MID 1, 2
  zelvo::MeasTrackerRecord measTracker{};  // MID 3, 4
  zelvo::RawTrkRecord rawTrk{};            // MID 5
  char swVersion[kSwVersionCapacity + 1]{};  // MID 6
  zelvo::ClockStatusRecord clockStatus{};  // MID 7
  zelvo::Bps50Record bps50{};              // MID 8
  zelvo::ThroughputRecord throughput{};    // MID 9
  zelvo::ErrorRecord error{};              // MID 10
  zelvo::AckRecord ack{};                  // MID 11
  zelvo::AckRecord nak{};                  // MID 12
  zelvo::VisListRecord visList{};          // MID 13
  zelvo::AlmanacRecord almanac{};          // MID 14
  zelvo::EphemerisRecord ephemeris{};      // MID 15
  zelvo::RawDgpsRecord rawDgps{};          // MID 17
  zelvo::OkToSendRecord okToSend{};        // MID 18
  zelvo::RxMgrParamsRecord rxMgrParams{};  // MID 19
  zelvo::ApmRecord apm{};                  // MID 53, from MID 19
  bool apmValid = false;
  zelvo::DgpsStatusRecord dgpsStatus{};  // MID 27
  zelvo::GeodNavRecord geodNav{};        // MID 41
  zelvo::SbasStatusRecord sbasStatus{};  // MID 50
  zelvo::PpsTimeRecord ppsTime{};        // MID 52

  // MID 255 text (without the MID byte), NUL-terminated, and its length.
  char text[kTextCapacity + 1]{};
  int textLen = 0;

  // "Unk: " and the hex bytes of the last message that has no decoder, and
  // whether the latest Decode produced it.
  char unknownText[kUnknownTextCapacity + 1]{};
  bool lastWasUnknown = false;

 private:
  void SetUnknown(const std::uint8_t* payload, int length);
};

namespace zelvo {

// A decoder takes one payload of its MID and fills the store. It returns
// false when the message (usually its SID) has no decoder, which files the
// payload as the "Unk:" text.
using DecodeFn = bool (*)(CData& store, const std::uint8_t* payload, int length);

// The decoder of a MID, or null when the MID has none.
DecodeFn DecoderFor(std::uint8_t mid);

// The receiver's "$ROVA150" sentence carries OkToSend; fills the MID 18
// record from it and returns true when the text is that sentence.
bool ParseOkToSendSentence(CData& store, const char* text, int length);

}  // namespace zelvo
