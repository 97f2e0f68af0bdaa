// CData: the decoded-message store. One per data source; holds the current
// MID/SID, the last record of every message kind, the MID 255 text and the
// text of the last message that has no decoder. Single-threaded by design:
// only the thread that frames and decodes touches it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "messages/records.h"
#include "messages/records_dr.h"
#include "messages/records_io.h"
#include "messages/records_nav.h"
#include "messages/typed_message.h"

// Sees every message while an extended-ephemeris file is loaded, before the
// store decodes it (the aiding responder).
class IMessageTap {
 public:
  virtual ~IMessageTap() = default;
  virtual void OnBinaryMessage(const std::uint8_t* payload, int length) = 0;
  virtual void OnNmeaSentence(const char* text, int length) = 0;
};

// Everything a store holds, as one plain aggregate: a store is copied as a
// single block, or part by part (CData::CopyChangesTo).
struct CDataFields {
  // Largest MID 255 text the store keeps (the longest sentence the TCP
  // framing accepts), without its NUL.
  static constexpr int kTextCapacity = 100002;
  static constexpr int kSwVersionCapacity = 254;
  static constexpr int kUnknownTextCapacity = 5 + 2 * zelvo::kRxPayloadLimit;

  // Current message.
  std::uint8_t mid = 0;
  std::uint8_t sid = 0;

  // Records, one per message kind, each holding the last message of its kind.
  zelvo::MeasNavRecord measNav{};            // MID 1, 2
  zelvo::MeasTrackerRecord measTracker{};    // MID 3, 4
  zelvo::RawTrkRecord rawTrk{};              // MID 5
  char swVersion[kSwVersionCapacity + 1]{};  // MID 6
  zelvo::ClockStatusRecord clockStatus{};    // MID 7
  zelvo::Bps50Record bps50{};                // MID 8
  zelvo::ThroughputRecord throughput{};      // MID 9
  zelvo::ErrorRecord error{};                // MID 10
  zelvo::AckRecord ack{};                    // MID 11
  zelvo::AckRecord nak{};                    // MID 12
  zelvo::VisListRecord visList{};            // MID 13
  zelvo::AlmanacRecord almanac{};            // MID 14
  zelvo::EphemerisRecord ephemeris{};        // MID 15
  zelvo::RawDgpsRecord rawDgps{};            // MID 17
  zelvo::OkToSendRecord okToSend{};          // MID 18
  zelvo::RxMgrParamsRecord rxMgrParams{};    // MID 19
  zelvo::ApmRecord apm{};                    // MID 53, from MID 19
  bool apmValid = false;
  zelvo::DgpsStatusRecord dgpsStatus{};  // MID 27
  zelvo::GeodNavRecord geodNav{};        // MID 41
  zelvo::SbasStatusRecord sbasStatus{};  // MID 50
  zelvo::PpsTimeRecord ppsTime{};        // MID 52

  // MID 16, 20, 46: the last test-mode results; testModeNumber tells which
  // record holds them: 1, 2 or 3 testMode (by the test mode whose fields the
  // payload carried), 4 testMode4, 0 none yet.
  zelvo::TestModeRecord testMode{};
  zelvo::TestMode4Record testMode4{};
  std::uint8_t testModeNumber = 0;
  zelvo::TestMode4TrackRecord testMode4Track{};  // MID 55

  // Navigation-library messages, MID 28-31.
  zelvo::NlMeasRecord nlMeas{};
  zelvo::NlDgpsRecord nlDgps{};
  zelvo::NlSvStateRecord nlSvState{};
  zelvo::NlInitRecord nlInit{};

  // MID 43: the command-parameter reports, one per command MID (the SID), and
  // whether each has been received.
  zelvo::DgpsSourceReport paramDgpsSource{};  // 133
  zelvo::NavModeReport paramNavMode{};        // 136
  zelvo::DopMaskReport paramDopMask{};        // 137
  zelvo::DgpsModeReport paramDgpsMode{};      // 138
  zelvo::ElevMaskReport paramElevMask{};      // 139
  zelvo::PowerMaskReport paramPowerMask{};    // 140
  zelvo::StaticNavReport paramStaticNav{};    // 143
  zelvo::LowPowerReport paramLowPower{};      // 151
  zelvo::SbasReport paramSbas{};              // 170
  static constexpr std::uint8_t kCmdParamSids[9] = {133, 136, 137, 138, 139, 140, 143, 151, 170};
  bool cmdParamReceived[9]{};  // in the order of kCmdParamSids

  zelvo::AdcOdoRecord adcOdo{};  // MID 45

  // MID 48, dead-reckoning output, by SID.
  zelvo::DrNavStatusRecord drNavStatus{};          // 1
  zelvo::DrNavStateRecord drNavState{};            // 2
  zelvo::NavSubsysRecord navSubsys{};              // 3
  zelvo::DrValidRecord drValid{};                  // 5
  zelvo::GyrFactCalRecord gyrFactCal{};            // 6
  zelvo::DrSensParamRecord drSensParam{};          // 7
  zelvo::DrDataBlkRecord drDataBlk{};              // 8
  zelvo::DrNav10Record drNav10{};                  // 10
  zelvo::DrNav11Record drNav11{};                  // 11
  zelvo::DrCounters12Record drCounters12{};        // 12
  zelvo::DrFilter13Record drFilter13{};            // 13
  zelvo::DrSensorParams14Record drSensorParams{};  // 14
  zelvo::MmfStatusRecord drOutMmfStatus{};         // 80

  // MID 51, navigation notifications.
  zelvo::NavCompleteRecord navComplete{};  // 1
  zelvo::NavTimeTagsRecord navTimeTags{};  // 4
  zelvo::PseudoRangeRecord pseudoRange{};  // 5

  // MID 56, extended-ephemeris output.
  zelvo::EeRequestRecord eeRequest{};      // 1
  zelvo::EeIntegrityRecord eeIntegrity{};  // 2
  zelvo::EphStateRecord ephState{};        // 3
  zelvo::EeAckRecord eeAck{};              // 255

  // MID 59, Bluetooth module responses.
  zelvo::BtAddressRecord btAddress{};            // 0
  zelvo::BtNumPairedRecord btNumPaired{};        // 1
  zelvo::BtPairedDeviceRecord btPairedDevice{};  // 2
  zelvo::BtDynParamRecord btDynParam{};          // 3

  // MID 64, auxiliary time management.
  zelvo::AuxTime1Record auxTime1{};
  zelvo::AuxTime2Record auxTime2{};
  zelvo::AuxTime3Record auxTime3{};

  // MID 68, measurement-engine output: SID 4 carries a tracker message (its
  // SID byte is the tracker record's MID), SID 255 text goes to the text
  // buffer like MID 255, any other SID keeps its bytes.
  zelvo::MeasTrackerRecord meTracker{};
  zelvo::RawBytesRecord meData{};

  zelvo::PeekPokeRecord peekPoke{};  // MID 96
  zelvo::NavInitRecord navInit{};    // MID 128

  // MID 172, dead-reckoning input.
  zelvo::DrNavInitRecord drNavInit{};      // 1 (filled from logs only)
  zelvo::WheelTickRecord wheelTick{};      // 9
  zelvo::SensorDataRecord sensorData{};    // 14
  zelvo::MmfStatusRecord drInMmfStatus{};  // 80

  // MID 225, engineering output.
  zelvo::RawBytesRecord engDebug{};    // 0
  zelvo::StatsRecord stats{};          // 6
  zelvo::MultipathRecord multipath{};  // 8

  // MID 232, extended-ephemeris input.
  zelvo::EeProvideRecord eeProvide{};        // 1
  zelvo::EeWordRecord eePollEphState{};      // 2
  zelvo::EeWordRecord eeDisableBroadcast{};  // 255

  // MID 233, AGC control.
  zelvo::AgcByteRecord agcIfBandwidth{};        // 1
  zelvo::AgcByteRecord agcRfPowerMode{};        // 2
  zelvo::AgcByteRecord agcIfBandwidthPoll{};    // 10
  zelvo::AgcByteRecord agcRfPowerPoll{};        // 11
  zelvo::AgcByteRecord agcTestPoint{};          // 165
  zelvo::AgcWordRecord agcExternal{};           // 166
  zelvo::AgcByteRecord agcPowerModeStatus{};    // 254
  zelvo::AgcByteRecord agcIfBandwidthStatus{};  // 255

  // MID 177: a typed message of the protocol library, read from a text log.
  ZelvoProtocolLib::TypedRecord typed{};

  // The PC time of the last time-stamped line read back from a recording
  // (seconds since 1970), and whether there was one: played-back data carry
  // their own time.
  std::int64_t pcTime = 0;
  int pcTimeMs = 0;  // the milliseconds of pcTime
  bool pcTimeValid = false;

  // The last user-text or PC-time line as it was read (text log), or the
  // text of the last text line of a hex-dump capture.
  static constexpr int kUserTextCapacity = 2047;
  char userText[kUserTextCapacity + 1]{};
  // "Tx PC Time=..." and "Tx: 0x..." lines made from the last transmitted
  // frame of a hex-dump capture, each ending in a line feed.
  static constexpr int kTxBytesLimit = 1999;
  static constexpr int kTxTextCapacity = 40 + 6 + 2 * kTxBytesLimit + 1;
  char txText[kTxTextCapacity + 1]{};
  // 1 when the last line read back filled a record or was decoded, else 0.
  int lineDecoded = 0;

  // MID 255 text (without the MID byte), NUL-terminated, and its length.
  char text[kTextCapacity + 1]{};
  int textLen = 0;

  // "Unk: " and the hex bytes of the last message that has no decoder, and
  // whether the latest Decode produced it.
  char unknownText[kUnknownTextCapacity + 1]{};
  bool lastWasUnknown = false;

  // False for a store that must not reach the aiding responder.
  bool m_TapEnabled = true;
};

static_assert(std::is_trivially_copyable_v<CDataFields>);

class CData;
namespace zelvo {
bool ParseOkToSendSentence(CData& store, const char* text, int length);
}  // namespace zelvo

class CData : public CDataFields {
 public:
  CData();
  virtual ~CData() = default;

  // A copy is a new store: same content, its own identity and change state.
  CData(const CData& other);
  CData& operator=(const CData& other);

  // Copying into the owner's store, message by message. A store that tracks
  // its changes remembers which parts its methods (Decode, DecodeText,
  // SetText, SetTextSource, ShowAsErrorText, ParseOkToSendSentence) wrote
  // since its last CopyChangesTo; its owner promises that nothing writes its
  // fields directly. CopyChangesTo then copies only those parts when target
  // was last filled from this store and no copy or method has written target
  // since (target's fields are never written directly either); otherwise, or when this store does
  // not track its changes, it copies the whole store. Either way target then holds the same
  // messages as this store (the text buffers compare equal up to their NUL).
  void TrackChanges(bool on);
  void CopyChangesTo(CData& target);
  // Every part of the store counts as changed (a write the store cannot see).
  void MarkAllChanged();

  // Decodes one complete payload (MID first) into the record of its MID.
  // Returns 1; a null payload or a length of 0 or less decodes nothing and
  // returns 0.
  int Decode(const std::uint8_t* payload, int length);

  // Stores a line of text (with its two-character line end) as MID 255.
  int DecodeText(const char* text, int length);

  // Stores text as the MID 255 text buffer (bounded, NUL-terminated).
  void SetText(const char* text, int length);

  // NMEA sentences made from the current message: GGA, RMC, GLL, GSA and
  // VTG for MID 41, GSV for MID 4, nothing for any other MID. Writes whole
  // sentences only, NUL-terminated, into buffer; returns the length written.
  int MakeNmea(char* buffer, std::size_t size) const;

  // Writes the text line of the current message (a short block of lines for
  // some messages) into buffer, without a line end, NUL-terminated and cut at
  // size bytes (NUL included), and returns 1. For a message that has no text
  // line, and for a null buffer or a size of 0, it writes nothing and returns
  // 0. kFormatTextCapacity holds every line whole.
  int FormatText(char* buffer, std::size_t size) const;
  // The same, and length is set to the length of the text written, as
  // strlen would measure it (0 when there is no line).
  int FormatText(char* buffer, std::size_t size, std::size_t& length) const;
  static constexpr std::size_t kFormatTextCapacity = kTextCapacity + 64;

  // Rebuilds the complete binary frame (A0 A2, length, payload, checksum,
  // B0 B3) of the current message from its record: MID 2 (41-byte payload),
  // MID 4 (188) and MID 48 SID 8 (86). Returns the frame length, or 0 for any
  // other message and when the frame does not fit into length bytes.
  int EncodeFrame(std::uint8_t* buffer, int length) const;

  // Recordings read back line by line. ParseLogLine takes one line of the
  // program's own text log: -1 when it fits no known form, 0 when it filled a
  // message (mid, and sid for the sub-id families, set), 255 for a user-text
  // or PC-time line. ParseHexLine takes one line of a hex-dump capture: -1
  // without the time-stamp form, -2 when a frame line holds no frame end,
  // otherwise the line's type (0 received, 1 transmitted, 255 text, ...).
  // ParseLine selects: 0 hex-dump line, 1 text-log line, anything else -1.
  // A line is length bytes (a line end may be included; a NUL ends it early)
  // and is never read past.
  int ParseLogLine(const char* line, int length);
  int ParseHexLine(const char* line, int length);
  int ParseLine(int selector, const char* line, int length);

  // MID 255 origin marker; shares its storage with the MID 10 Error ID.
  // -1 program error text, -2 auxiliary-port data, anything else NMEA.
  std::int16_t TextSource() const { return static_cast<std::int16_t>(error.errorId); }
  void SetTextSource(std::int16_t source) {
    error.errorId = static_cast<std::uint16_t>(source);
    MarkField(error.errorId);
  }

  // Shows text through show(store) as a program error text (MID 255,
  // TextSource -1) held in this store, then puts the store's MID and
  // TextSource back; the text buffer keeps the error text.
  template <typename Show>
  void ShowAsErrorText(const char* text, int length, Show&& show) {
    const std::uint8_t savedMid = mid;
    const std::int16_t savedSource = TextSource();
    mid = 255;
    SetTextSource(-1);
    SetText(text, length);
    show(*this);
    mid = savedMid;
    MarkField(mid);
    SetTextSource(savedSource);
  }

  // The aiding responder sees every message while it is installed.
  static void SetMessageTap(IMessageTap* tap);
  static IMessageTap* MessageTap();
  // A store that decodes what the host sends (the simulated receiver's) is
  // not the receiver's output and never reaches the aiding responder.
  void SetTapEnabled(bool enabled) { m_TapEnabled = enabled; }
  bool CmdParamReceived(std::uint8_t commandMid) const;

 private:
  void SetUnknown(const std::uint8_t* payload, int length);
  // Records bytes [begin, end) of the fields as changed.
  void MarkChanged(const void* begin, const void* end);
  template <typename Field>
  void MarkField(const Field& field) {
    MarkChanged(&field, &field + 1);
  }
  // The fields that the decoder of a payload's MID writes.
  void MarkRecordsOf(std::uint8_t payloadMid);
  friend bool zelvo::ParseOkToSendSentence(CData& store, const char* text, int length);

  struct Span {
    std::uint32_t begin, end;
  };
  static constexpr int kMaxSpans = 8;
  // Change state, laid out without padding so that equal stores compare
  // equal byte for byte. A token is unique in the process: the one this
  // store handed out at its last CopyChangesTo, and the one target got from
  // the store last copied into it (0: none, or written since).
  static constexpr std::uint32_t kTracking = 1, kAllChanged = 2;
  std::uint64_t m_Token = 0;
  std::uint64_t m_SyncedToken = 0;
  std::uint32_t m_SpanCount = 0;
  std::uint32_t m_ChangeFlags = kAllChanged;
  Span m_Spans[kMaxSpans]{};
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
