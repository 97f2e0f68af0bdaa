/*
 * Builds a short receiver recording from the core's own encoders and renders it two ways.
 * Per-epoch builders fill a record for tracker, geodetic, throughput and navigation data and
 * format a GGA sentence, each varying with the epoch index t. Items puts them in order behind the
 * version and OkToSend frames, adding one broken and one oversize item. RawCapture frames every
 * item into one byte stream, while HexDump writes only the good frames through the protocol
 * library's recorder. Before each write, HexDump sets the file-level clock value that the recorder
 * reads for its timestamps.
 */
#include "playback_scenario.h"

#include <cstdio>
#include <cstring>

#include "messages/cdata.h"
#include "messages/frame.h"
#include "messages/layout.h"
#include "protolib/proto_lib_mgr.h"

namespace zelvo::test::playback {
namespace {

constexpr std::uint16_t kWeek = 1513;
// Tracker and navigation records carry this in hundredths of a second and the geodetic record in
// milliseconds: for t = 3, 38880300 and 388803000.
constexpr std::uint32_t kTow = 388800;  // seconds into the week of the first epoch
constexpr std::uint8_t kSvs[9] = {2, 5, 9, 12, 15, 18, 21, 24, 26};

// The payload of the store's current message, through its frame encoder.
Bytes Encoded(const CData& d) {
  // EncodeFrame writes 4 bytes before the payload and 4 after it; slicing them off leaves the bare
  // payload, so n must be at least 8.
  std::uint8_t frame[300];
  const int n = d.EncodeFrame(frame, sizeof frame);
  return Bytes(frame + 4, frame + n - 4);
}

template <typename Record>
Bytes Exported(const char* layout, const Record& record) {
  // The layout fixes the payload size; ExportLayout then writes the record's fields into it in
  // layout order.
  Bytes payload(LayoutSize(layout));
  ExportLayout(layout, &record, payload.data());
  return payload;
}

Bytes Tracker(int t) {
  CData d;
  d.mid = 4;
  MeasTrackerRecord& r = d.measTracker;
  r.mid = 4;
  r.week = kWeek;
  r.tow = (kTow + static_cast<std::uint32_t>(t)) * 100;
  r.chans = 12;
  for (int i = 0; i < 9; ++i) {
    TrackerChannel& ch = r.ch[i];
    ch.svid = kSvs[i];
    // Even raw angles print and read back whole.
    ch.azimuth = static_cast<std::uint8_t>((i * 26 + 2 * t) % 240);
    ch.elevation = static_cast<std::uint8_t>(20 + i * 14);
    ch.state = 0xBF;
    // Signal values cycle through 32..45, shifting by one per channel step of 3, per sample and
    // per epoch.
    for (int k = 0; k < 10; ++k) ch.cno[k] = static_cast<std::uint8_t>(32 + (i * 3 + k + t) % 14);
  }
  return Encoded(d);
}

Bytes Geodetic(int t) {
  GeodNavRecord r{};
  r.mid = 41;
  r.navValid = 0;
  r.navType = 4;
  r.week = kWeek;
  r.tow = (kTow + static_cast<std::uint32_t>(t)) * 1000;
  r.utcYear = 2009;
  r.utcMonth = 1;
  r.utcDay = 8;
  r.utcHour = 12;
  r.utcMinute = 0;
  // Milliseconds within the minute, so epoch t reads as 12:00:t.
  r.utcSecond = static_cast<std::uint16_t>(t * 1000);
  r.svidList = 0x0252A4D2;
  r.lat = 373861000 + t * 180;
  r.lon = -1220839000 - t * 95;
  r.altEllipsoid = 2500;
  r.altMsl = 5500 + t;
  r.datum = 21;
  r.sog = 2094;
  r.cog = static_cast<std::uint16_t>(9000 + t * 600);
  r.magVar = 0;
  r.climbRate = -3;
  r.headingRate = 600;
  r.ehpe = 500;
  r.evpe = 800;
  r.ete = 0;
  r.ehve = 20;
  r.clockBias = 100000;
  r.clockBiasErr = 200;
  r.clockDrift = -5000;
  r.clockDriftErr = 100;
  r.distance = static_cast<std::uint32_t>(t * 21);
  r.distanceErr = 5;
  r.headingErr = 300;
  r.svsInFix = 9;
  r.hdop = 5;
  r.addModeInfo = 0;
  return Exported(kGeodNavLayout, r);
}

Bytes Throughput(int t) {
  ThroughputRecord r{9, 558, 2232, static_cast<std::uint16_t>(372 + t), 40};
  return Exported(kThroughputLayout, r);
}

Bytes Navigation(int t) {
  CData d;
  d.mid = 2;
  MeasNavRecord& r = d.measNav;
  r.mid = 2;
  r.x = -2700000 + t * 17;
  r.y = -4300000 - t * 9;
  r.z = 3850000 + t;
  r.vx = static_cast<std::int16_t>(-12 + t);
  r.vy = 40;
  r.vz = static_cast<std::int16_t>(-t);
  r.mode1 = 4;
  r.hdop = 7;
  r.mode2 = 0;
  r.week = kWeek;
  r.tow = (kTow + static_cast<std::uint32_t>(t)) * 100;
  r.svsInFix = 9;
  for (int i = 0; i < 9; ++i) r.prn[i] = kSvs[i];
  return Encoded(d);
}

Bytes Sentence(int t) {
  char body[96];
  // For t = 3 the time field is 120003.000, matching the geodetic record's 12:00:03.
  std::snprintf(body, sizeof body,
                "GPGGA,1200%02d.000,3723.1660,N,12205.0340,W,1,09,1.0,55.0,M,,,,", t);
  char sentence[128];
  // The checksum covers only the body between '$' and '*', which is why the body is formatted
  // first.
  std::snprintf(sentence, sizeof sentence, "$%s*%02X\r\n", body,
                NmeaChecksum(body, std::strlen(body)));
  return Bytes(sentence, sentence + std::strlen(sentence));
}

Bytes Version() {
  // MID 6, the text, and the NUL with which the receiver ends it.
  const std::size_t n = std::strlen(kVersion);
  // One byte for MID 6, n text bytes and a zero byte left at the end.
  Bytes p(n + 2, 0);
  p[0] = 6;
  std::memcpy(p.data() + 1, kVersion, n);
  return p;
}

// HexClock hands this value to the recorder, so every line's timestamp is whatever SetHexTime
// stored last.
ZelvoProtocolLib::ProtoTime g_hexTime;
ZelvoProtocolLib::ProtoTime HexClock() {
  return g_hexTime;
}

void SetHexTime(int second, int millisecond) {
  g_hexTime = {};
  g_hexTime.year = 2009;
  g_hexTime.month = 1;
  g_hexTime.day = 8;
  g_hexTime.hour = 12;
  g_hexTime.second = second;
  g_hexTime.millisecond = millisecond;
  // epochSeconds agrees with the calendar fields: second 2 and 30 ms give kStartTime + 2.03.
  g_hexTime.epochSeconds = static_cast<double>(kStartTime + second) + millisecond / 1000.0;
}

class StringSink : public ZelvoProtocolLib::IProtoSink {
 public:
  std::string text;
  // Accepts everything, so the recorder's whole output ends up in text.
  bool Put(const void* data, std::size_t size) override {
    text.append(static_cast<const char*>(data), size);
    return true;
  }
};

}  // namespace

Bytes Frame(const Bytes& payload) {
  // Sized for the largest frame, then cut to the length BuildFrame reports.
  Bytes frame(payload.size() + kFrameOverhead);
  frame.resize(BuildFrame(payload.data(), payload.size(), frame.data(), frame.size()));
  return frame;
}

std::vector<Item> Items() {
  using K = Item::Kind;
  std::vector<Item> items = {{K::kFrame, Version()}, {K::kFrame, {18, 1}}};
  for (int t = 0; t < kEpochs; ++t) {
    items.push_back({K::kFrame, Tracker(t)});
    items.push_back({K::kFrame, Geodetic(t)});
    items.push_back({K::kFrame, Throughput(t)});
    // A second copy of epoch 2's throughput is marked to get a corrupted checksum in the raw
    // capture; epoch 4 gets a 300-byte oversize payload after its sentence.
    if (t == 2) items.push_back({K::kBroken, Throughput(t)});
    items.push_back({K::kFrame, Navigation(t)});
    items.push_back({K::kSentence, Sentence(t)});
    if (t == 4) items.push_back({K::kOversize, Bytes(300, 0x11)});
  }
  return items;
}

Bytes RawCapture() {
  Bytes out;
  for (const Item& item : Items()) {
    // Sentences are written as they are; every other kind, oversize included, is framed.
    Bytes bytes = item.kind == Item::Kind::kSentence ? item.bytes : Frame(item.bytes);
    if (item.kind == Item::Kind::kBroken) bytes[bytes.size() - 3] ^= 0x01;  // checksum low byte
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

Bytes SentCommand() {
  NavInitRecord r{128, -2700000, -4300000, 3850000, 96000, 38880000, kWeek, 12, 0x00};
  return Exported(kNavInitLayout, r);
}

std::string HexDump() {
  StringSink sink;
  ZelvoProtocolLib::CProtoLibMgr recorder;
  recorder.SetClock(HexClock);
  SetHexTime(0, 0);
  recorder.Open(sink, ZelvoProtocolLib::kModeHexDump);
  int epoch = 0;
  int index = 0;
  auto write = [&](const Bytes& bytes, int type) {
    // The second is the epoch number and each write within an epoch is 10 ms later than the last:
    // the third line of epoch 1 is at 1.020 s.
    SetHexTime(epoch, 10 * index++);
    recorder.Write(bytes.data(), static_cast<int>(bytes.size()), type, 0);
  };
  for (const Item& item : Items()) {
    // Sentences, broken and oversize items are not written to the hex dump.
    if (item.kind != Item::Kind::kFrame) continue;
    write(Frame(item.bytes), ZelvoProtocolLib::kLineReceived);
    // A navigation frame (MID 2) closes an epoch; after the first one only, the sent command and a
    // text line are added with that epoch's time.
    if (item.bytes[0] == 2) {
      if (epoch == 0) {
        write(Frame(SentCommand()), ZelvoProtocolLib::kLineSent);
        static const char kNote[] = "Receiver initialised from the PC";
        write(Bytes(kNote, kNote + sizeof kNote - 1), ZelvoProtocolLib::kLineText);
      }
      ++epoch;
      index = 0;
    }
  }
  // Closing before taking the text lets the recorder finish its output into the sink.
  recorder.Close();
  return sink.text;
}

}  // namespace zelvo::test::playback
