// The simulated receiver's behaviour, driven directly on simulated time (no
// I/O, no waiting) and read back through the core's receive framing.
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

#include "messages/frame.h"
#include "sim_client.h"
#include "sim_receiver.h"

namespace zelvosim::test {
namespace {

// Degrees-to-radians factor, used by the ECEF, ENU and circle checks below.
constexpr double kDeg = std::numbers::pi / 180.0;

// Reads four bytes at offset at as one big-endian unsigned value, most significant byte first; the
// caller must make sure at + 3 is inside p.
std::uint32_t U32(const Bytes& p, std::size_t at) {
  return (std::uint32_t{p[at]} << 24) | (std::uint32_t{p[at + 1]} << 16) |
         (std::uint32_t{p[at + 2]} << 8) | p[at + 3];
}
// Reads two bytes at offset at as a big-endian value; for example bytes 0x09, 0x60 give 0x0960 =
// 2400.
unsigned U16(const Bytes& p, std::size_t at) {
  return (unsigned{p[at]} << 8) | p[at + 1];
}

// WGS-84, written out here so that the test does not lean on the code under test.
void ToEcef(double latDeg, double lonDeg, double alt, double& x, double& y, double& z) {
  // Semi-major axis a, flattening f, and first eccentricity squared e2 = f(2 - f).
  const double a = 6378137.0, f = 1 / 298.257223563, e2 = f * (2 - f);
  const double lat = latDeg * kDeg, lon = lonDeg * kDeg;
  // Prime-vertical radius of curvature at this latitude; the z term below scales it by (1 - e2)
  // because the ellipsoid is flattened at the poles.
  const double n = a / std::sqrt(1 - e2 * std::sin(lat) * std::sin(lat));
  x = (n + alt) * std::cos(lat) * std::cos(lon);
  y = (n + alt) * std::cos(lat) * std::sin(lon);
  z = (n * (1 - e2) + alt) * std::sin(lat);
}

// Smallest angle in degrees between two headings, in 0..180; for example 350 and 10 give fmod(340,
// 360) = 340, which is folded to 360 - 340 = 20.
double AngleDiff(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180 ? 360 - d : d;
}

// A receiver on simulated time with a reader on its output.
class Harness {
 public:
  // Each harness owns one receiver and one reader, so tests that need a fresh state construct a
  // new Harness rather than resetting one.
  explicit Harness(const SimOptions& options) : rx(options) {}
  // Simulated time only moves forward through AdvanceTo; whatever bytes the receiver emits up to t
  // are framed by the reader at once, so reader.msgs is current when RunTo returns.
  void RunTo(double t) {
    Bytes out;
    rx.AdvanceTo(t, out);
    reader.Feed(out);
  }
  // A binary command is answered synchronously: any acknowledgement is in reader.msgs as soon as
  // this returns, which is why tests can check Last() right after.
  void Command(const Bytes& payload) {
    Bytes out;
    rx.OnBinary(payload.data(), static_cast<int>(payload.size()), out);
    reader.Feed(out);
  }
  // body without '$'; a checksum is added unless one is given.
  void Sentence(const std::string& body, const char* checksum = nullptr) {
    // Two hex digits plus the terminating NUL fit in four chars.
    char tail[4];
    std::snprintf(tail, sizeof tail, "%02X", zelvo::NmeaChecksum(body.data(), body.size()));
    Bytes out;
    // A caller-given checksum replaces the computed one, which lets a test send a sentence whose
    // checksum does not match its body.
    rx.OnSentence("$" + body + "*" + (checksum ? checksum : tail), out);
    reader.Feed(out);
  }
  // Binary messages with this MID from index from on.
  std::vector<const Msg*> All(int mid, std::size_t from = 0) const {
    // Returns pointers into reader.msgs; they stay valid only until the reader grows its vector
    // again, so callers read them before the next RunTo or Command.
    std::vector<const Msg*> found;
    for (std::size_t i = from; i < reader.msgs.size(); ++i)
      if (reader.msgs[i].Mid() == mid) found.push_back(&reader.msgs[i]);
    return found;
  }
  // Precondition: at least one message has been read, otherwise back() is undefined.
  const Msg& Last() const { return reader.msgs.back(); }
  // The count of messages so far, used as a start index for All() to look only at what a later
  // step produced.
  std::size_t Mark() const { return reader.msgs.size(); }

  SimReceiver rx;
  StreamReader reader;
};

// Only the seed is set; every other option keeps its SimOptions default.
SimOptions Seeded(std::uint64_t seed) {
  SimOptions o;
  o.seed = seed;
  return o;
}

// Runs 401 one-second epochs (t = 0..400) and checks each MID 2 against the MID 4 and MID 41 that
// precede it, since the loop keeps the last decoded tracker and geodetic record.
TEST(SimReceiverTest, VehicleSatellitesAndTimeStayConsistent) {
  SimOptions options = Seeded(3);
  options.originLat = 46.2;
  options.originLon = 7.4;
  Harness h(options);
  h.RunTo(400);
  // The reader reports framing problems; an undamaged run must produce none.
  EXPECT_TRUE(h.reader.reports.empty());

  auto store = std::make_unique<CData>();
  const auto decode = [&](const Msg& m) {
    store->Decode(m.payload.data(), static_cast<int>(m.payload.size()));
  };
  // Keyed by channel and PRN together, so a satellite that moves to another channel is not
  // compared with its old channel's angles.
  std::map<int, std::pair<int, int>> lastAzEl;  // channel*100+prn -> azimuth, elevation bytes
  // -1 marks that no course has been seen yet; real courses are 0..360.
  double lastCog = -1;
  std::uint32_t lastTow = 0;
  int epochs = 0, noisyChannels = 0, lockedChannels = 0;
  zelvo::MeasTrackerRecord trk{};
  zelvo::GeodNavRecord geod{};
  for (const Msg& m : h.reader.msgs) {
    // The default options produce binary output only.
    ASSERT_FALSE(m.nmea);
    if (m.Mid() == 4) {
      decode(m);
      trk = store->measTracker;
    } else if (m.Mid() == 41) {
      decode(m);
      geod = store->geodNav;
    } else if (m.Mid() == 2) {
      decode(m);
      const zelvo::MeasNavRecord nav = store->measNav;
      SCOPED_TRACE("epoch " + std::to_string(epochs));
      if (epochs == 0) {
        // A seeded run starts at 2025-06-01 12:00:00 UTC.
        EXPECT_EQ(+geod.utcYear, 2025);
        EXPECT_EQ(+geod.utcMonth, 6);
        EXPECT_EQ(+geod.utcDay, 1);
        EXPECT_EQ(+geod.utcHour, 12);
        EXPECT_EQ(+geod.utcMinute, 0);
        EXPECT_EQ(+geod.utcSecond, 0);
      } else {
        // One epoch per second advances the MID 2 time of week by 100, so that field counts
        // hundredths of a second while MID 41's, ten times larger, counts milliseconds.
        EXPECT_EQ(nav.tow - lastTow, 100u);
      }
      lastTow = nav.tow;
      EXPECT_EQ(+geod.tow, nav.tow * 10);
      EXPECT_EQ(+trk.tow, +nav.tow);
      EXPECT_EQ(+geod.week, +nav.week);
      // The low three bits of mode1 hold the fix type; 4 is the value checked as a 3-D fix here
      // and in the cold-start test.
      EXPECT_EQ(+nav.mode1 & 7, 4) << "3-D fix";
      EXPECT_EQ(+geod.navValid, 0);

      // MID 2 position and velocity agree with MID 41's.
      const double lat = geod.lat * 1e-7, lon = geod.lon * 1e-7, alt = geod.altEllipsoid * 0.01;
      double x, y, z;
      ToEcef(lat, lon, alt, x, y, z);
      // The 2 m tolerance absorbs the rounding of the scaled integer fields on both sides.
      EXPECT_NEAR(+nav.x, x, 2.0);
      EXPECT_NEAR(+nav.y, y, 2.0);
      EXPECT_NEAR(+nav.z, z, 2.0);
      // MID 2 velocity is stored in eighths of a metre per second.
      const double vx = nav.vx / 8.0, vy = nav.vy / 8.0, vz = nav.vz / 8.0;
      const double sl = std::sin(lat * kDeg), cl = std::cos(lat * kDeg);
      const double so = std::sin(lon * kDeg), co = std::cos(lon * kDeg);
      // Rotates the ECEF velocity into local east and north; the up component is not needed
      // because speed over ground and course are horizontal.
      const double east = -so * vx + co * vy;
      const double north = -sl * co * vx - sl * so * vy + cl * vz;
      EXPECT_NEAR(std::hypot(east, north), geod.sog * 0.01, 0.15);
      // atan2(east, north) gives the course clockwise from north, the same convention as MID 41's
      // course, and AngleDiff copes with the wrap at 0/360.
      EXPECT_LT(AngleDiff(std::atan2(east, north) / kDeg, geod.cog * 0.01), 1.5);

      // Driving a circle of 150 m around the origin at 10 m/s: the course
      // turns by the heading rate every second.
      const double dn = (lat - options.originLat) * 111132.0;
      const double de = (lon - options.originLon) * 111320.0 * std::cos(options.originLat * kDeg);
      EXPECT_NEAR(std::hypot(de, dn), 150.0, 8.0);
      EXPECT_NEAR(geod.sog * 0.01, 10.0, 0.3);
      // Heading rate = speed / radius = 10 / 150 = 0.0667 rad/s, which is 3.82 degrees per second.
      EXPECT_NEAR(geod.headingRate * 0.01, 10.0 / 150.0 / kDeg, 0.05);
      // Skipped in the first epoch; afterwards one second of turning should change the course by
      // about the 3.82 degrees worked out above.
      if (lastCog >= 0) {
        EXPECT_NEAR(AngleDiff(geod.cog * 0.01, lastCog), 3.82, 1.5);
      }
      lastCog = geod.cog * 0.01;

      // 8 to 12 satellites with plausible, noisy signals that move slowly;
      // the solution uses tracked ones and lists them the same way twice.
      std::set<int> tracked, listed, inMask;
      // Twelve tracker channels; svid 0 marks an empty channel.
      for (int c = 0; c < 12; ++c) {
        const zelvo::TrackerChannel ch = trk.ch[c];
        if (ch.svid == 0) continue;
        tracked.insert(ch.svid);
        ++lockedChannels;
        std::set<int> samples;
        // Each channel carries ten C/No samples, all expected in 20..55 dB-Hz.
        for (std::uint8_t s : ch.cno) {
          EXPECT_GE(s, 20);
          EXPECT_LE(s, 55);
          samples.insert(s);
        }
        // A channel counts as noisy when its ten samples are not all equal.
        noisyChannels += samples.size() > 1;
        const auto key = c * 100 + ch.svid;
        if (lastAzEl.count(key)) {
          // Azimuth counts wrap at 240, so a step from 239 to 0 counts as a difference of 1, not
          // 239.
          const int daz = std::abs(ch.azimuth - lastAzEl[key].first);
          EXPECT_LE(std::min(daz, 240 - daz), 1);
          EXPECT_LE(std::abs(ch.elevation - lastAzEl[key].second), 1);
        }
        lastAzEl[key] = {ch.azimuth, ch.elevation};
      }
      EXPECT_GE(tracked.size(), 8u);
      EXPECT_LE(tracked.size(), 12u);
      // PRNs in the fix as listed by MID 2, compared with MID 41's bit mask where bit b stands for
      // PRN b + 1.
      for (int k = 0; k < nav.svsInFix; ++k) listed.insert(nav.prn[k]);
      for (int b = 0; b < 32; ++b)
        if (geod.svidList >> b & 1) inMask.insert(b + 1);
      EXPECT_EQ(listed, inMask);
      EXPECT_GE(listed.size(), 4u);
      for (int prn : listed) EXPECT_TRUE(tracked.count(prn)) << prn;
      ++epochs;
    }
  }
  // 401 epochs because the run includes both t = 0 and t = 400.
  EXPECT_EQ(epochs, 401);
  // Asks for noise on most locked channel-epochs, not on every one.
  EXPECT_GT(noisyChannels, lockedChannels / 2);
  // The housekeeping messages come now and then, the visible list once a minute.
  EXPECT_EQ(h.All(13).size(), 7u);
  EXPECT_GE(h.All(9).size(), 30u);
  EXPECT_GE(h.All(27).size(), 30u);
  EXPECT_GE(h.All(50).size(), 30u);
  EXPECT_GE(h.All(30).size(), 400u);
  EXPECT_GE(h.All(255).size(), 20u);
  // MID 52 comes once per epoch, as many as MID 2.
  EXPECT_EQ(h.All(52).size(), 401u);
}

// Each case sends a MID 128 initialisation at t = 10.5 and counts the following MID 2 epochs
// without a fix until t = 60.
TEST(SimReceiverTest, InitialisationRestartsWithoutFixForAWhile) {
  struct Case {
    const char* name;
    std::uint8_t cfg;
    int seconds;  // without a fix
    bool withPosition;
  };
  const Case cases[] = {
      // Sent half-way between two epochs: a hot start of 1.5 s misses one.
      {"hot start", 0x40, 1, false},      {"warm start", 0x02, 30, false},
      {"snap start", 0x00, 30, false},    {"cold start", 0x04, 40, false},
      {"factory reset", 0x88, 40, false}, {"initialised with a position", 0x03, 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Seed 4 for every case, so the cases differ only in the reset bits and the position.
    Harness h(Seeded(4));
    h.RunTo(10.5);
    // The initialisation payload is MID 128, four 32-bit big-endian words, then eight more bytes,
    // 25 bytes in all.
    Bytes init{128};
    double x = 0, y = 0, z = 0;
    ToEcef(35.0, 139.0, 40.0, x, y, z);
    for (double v : {x, y, z, 96250.0}) {
      // Goes through int32 first so that negative ECEF coordinates (x at longitude 139 is
      // negative) keep their two's-complement bits in the unsigned word; without a position all
      // four words are zero.
      const auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(c.withPosition ? v : 0));
      init.insert(init.end(),
                  {static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16),
                   static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)});
    }
    init.insert(init.end(), {0, 0, 0, 0, 0x09, 0x60, 12, c.cfg});
    ASSERT_EQ(init.size(), 25u);
    const std::size_t mark = h.Mark();
    h.Command(init);
    // The receiver acknowledges MID 128 with MID 11 before the restart begins.
    EXPECT_EQ(h.Last().payload, (Bytes{11, 128, 0}));
    h.RunTo(60);

    const auto navs = h.All(2, mark);
    const auto trackers = h.All(4, mark);
    int withoutFix = 0;
    bool fixAgain = false;
    for (const Msg* m : navs) {
      // Byte 19 of the MID 2 payload is the mode byte whose low bits give the fix type; zero means
      // no fix.
      if (m->payload[19] == 0) {
        // Once a fix has come back, a later epoch without one fails the case.
        EXPECT_FALSE(fixAgain) << "lost the fix again";
        ++withoutFix;
      } else {
        fixAgain = true;
      }
    }
    EXPECT_EQ(withoutFix, c.seconds);
    EXPECT_TRUE(fixAgain);
    // Searching at first: no signal on any channel.
    for (std::size_t k = 8; k < 8 + 12 * 15; k += 15)
      for (std::size_t s = 0; s < 10; ++s) EXPECT_EQ(trackers.front()->payload[k + 5 + s], 0);
    if (c.withPosition) {
      const Msg& last = *h.All(41, mark).back();
      // MID 41 latitude and longitude sit at payload bytes 23 and 27 in 1e-7 degrees; the signed
      // cast keeps southern or western values negative.
      EXPECT_NEAR(static_cast<std::int32_t>(U32(last.payload, 23)) * 1e-7, 35.0, 0.003);
      EXPECT_NEAR(static_cast<std::int32_t>(U32(last.payload, 27)) * 1e-7, 139.0, 0.003);
    }
  }
}

// An initialisation (MID 128 with these reset bits) at simulated time at;
// returns the number of navigation epochs without a fix that follow, up to
// until.
int EpochsWithoutFix(Harness& h, std::uint8_t cfg, double at, double until) {
  // The time passed must not lie before the harness's current time.
  h.RunTo(at);
  // All position and clock words are zero, so the restart carries no position; byte 23 is 12 as in
  // the other initialisations and byte 24 holds the reset bits.
  Bytes init(25, 0);
  init[0] = 128;
  init[23] = 12;
  init[24] = cfg;
  const std::size_t mark = h.Mark();
  h.Command(init);
  h.RunTo(until);
  int withoutFix = 0;
  for (const Msg* m : h.All(2, mark)) {
    // Counts only the leading run of epochs without a fix and stops at the first fix.
    if (m->payload[19] != 0) return withoutFix;
    ++withoutFix;
  }
  // -1 when no fix appears before until, which keeps it apart from any real count.
  return -1;  // no fix again
}

TEST(SimReceiverTest, TimesToFirstFixFollowTheOptions) {
  SimOptions options = Seeded(8);
  // The four times are taken in the order hot, warm, cold, factory, matching the cases below.
  options.ttff = {3, 7, 11, 9};
  struct Case {
    const char* name;
    std::uint8_t cfg;
    int seconds;
  };
  const Case cases[] = {
      {"hot", 0x40, 3}, {"warm", 0x02, 7}, {"cold", 0x04, 11}, {"factory", 0x08, 9}};
  Harness h(options);
  // Restarts at 10.5, 40.5, 70.5 and 100.5, half-way between epochs, each followed by 30 s of
  // observation on the same receiver.
  double t = 10.5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EpochsWithoutFix(h, c.cfg, t, t + 30), c.seconds);
    t += 30;
  }
}

TEST(SimReceiverTest, TheSpreadOfTheTimesToFirstFixComesFromTheSeed) {
  // Performs twelve cold starts 40 s apart on one receiver with a 20 s cold time to first fix and
  // returns the epochs without a fix after each.
  const auto run = [](std::uint64_t seed, double jitter) {
    SimOptions options = Seeded(seed);
    options.ttff.cold = 20;
    options.ttffJitter = jitter;
    Harness h(options);
    std::vector<int> seconds;
    for (int i = 0; i < 12; ++i)
      seconds.push_back(EpochsWithoutFix(h, 0x04, 10.5 + 40 * i, 50.0 + 40 * i));
    return seconds;
  };
  const std::vector<int> spread = run(5, 0.5);
  EXPECT_EQ(spread, run(5, 0.5)) << "the same seed repeats";
  EXPECT_NE(spread, run(6, 0.5));
  // With a jitter of 0.5 around 20 s every value must lie within 10..30.
  for (int s : spread) {
    EXPECT_GE(s, 10);
    EXPECT_LE(s, 30);
  }
  // The spread must exceed 4 s, so jitter visibly varies between restarts.
  EXPECT_GT(*std::max_element(spread.begin(), spread.end()) -
                *std::min_element(spread.begin(), spread.end()),
            4);
  // With no jitter every restart takes exactly the configured 20 s.
  EXPECT_EQ(run(5, 0.0), std::vector<int>(12, 20));
}

// After a cold start the channels lock one by one, each with its C/No
// rising to its level, and only then comes the 3-D fix.
TEST(SimReceiverTest, ChannelsReacquireOneByOneWithTheirCnoRising) {
  SimOptions options = Seeded(9);
  options.ttff.cold = 20;
  Harness h(options);
  h.RunTo(10.5);
  Bytes init(25, 0);
  init[0] = 128;
  init[23] = 12;
  init[24] = 0x04;
  const std::size_t mark = h.Mark();
  h.Command(init);
  h.RunTo(40);
  const auto trackers = h.All(4, mark);
  const auto navs = h.All(2, mark);
  // 29 or more of each so that indices 20 and lockedAt + 5 below stay in range.
  ASSERT_GE(trackers.size(), 29u);
  ASSERT_GE(navs.size(), 29u);
  // Channel k's average C/No (0 while searching) in epoch i after the start.
  const auto cno = [&](std::size_t i, int k) {
    int sum = 0;
    for (int s = 0; s < 10; ++s) sum += trackers[i]->payload[8 + 15 * k + 5 + s];
    return sum / 10.0;
  };
  std::set<int> lockedCounts;
  int lockedBefore = 0;
  for (std::size_t i = 0; i < 20; ++i) {
    int locked = 0;
    // The number of locked channels may only grow during the 20 s without a fix.
    for (int k = 0; k < 12; ++k) locked += cno(i, k) > 0;
    EXPECT_GE(locked, lockedBefore) << "epoch " << i;
    lockedBefore = locked;
    lockedCounts.insert(locked);
    EXPECT_EQ(navs[i]->payload[19], 0) << "a fix in epoch " << i;
  }
  EXPECT_EQ(*lockedCounts.begin(), 0);
  // At least five different lock counts in 20 epochs, which rules out all channels locking at
  // once.
  EXPECT_GE(lockedCounts.size(), 5u) << "the channels lock together, not one by one";
  EXPECT_EQ(navs[20]->payload[19] & 0x07, 4) << "a 3-D fix after 20 s";
  // The first channel locks at 8 s: its C/No then is well below its level
  // 5 s later.
  int first = -1;
  std::size_t lockedAt = 0;
  for (std::size_t i = 0; i < 20 && first < 0; ++i)
    for (int k = 0; k < 12 && first < 0; ++k)
      if (cno(i, k) > 0) first = k, lockedAt = i;
  ASSERT_GE(first, 0);
  // Five epochs after locking, C/No must have risen by more than 6.
  EXPECT_LT(cno(lockedAt, first) + 6, cno(lockedAt + 5, first));
}

// The commands that move the receiver to another line speed answer at the
// old one: the new speed waits until the line commits it.
TEST(SimReceiverTest, SpeedChangesTakeEffectAfterTheAnswer) {
  // A factory reset with reset bits 0x88; the hot start copy differs only in byte 24.
  Bytes factoryReset(25, 0);
  factoryReset[0] = 128;
  factoryReset[22] = 12;
  factoryReset[24] = 0x88;
  Bytes hotStart = factoryReset;
  hotStart[24] = 0x40;
  struct Case {
    const char* name;
    bool nmea;  // the receiver is in NMEA mode first
    Bytes command;
    std::string sentence;
    Bytes answer;  // empty: none
    long baud;     // after the commit
    bool nmeaAfter;
  };
  // Serial port rates are the big-endian word in bytes 1..4: 0x00009600 = 38400, while 0x00003039
  // = 12345 is not a supported rate and is refused.
  const Case cases[] = {
      {"serial port 38400",
       false,
       {134, 0, 0, 0x96, 0, 8, 1, 0, 0},
       "",
       {11, 134, 0},
       38400,
       false},
      {"serial port at an unknown speed",
       false,
       {134, 0, 0, 0x30, 0x39, 8, 1, 0, 0},
       "",
       {12, 134, 0},
       57600,
       false},
      {"serial port too short", false, {134, 0, 0, 0x96, 0}, "", {12, 134, 0}, 57600, false},
      {"to NMEA at 4800", false, NmeaModeCommand({1}, {1}, 4800), "", {11, 129, 0}, 4800, true},
      {"factory reset", false, factoryReset, "", {11, 128, 0}, 38400, false},
      {"hot start", false, hotStart, "", {11, 128, 0}, 57600, false},
      {"back to binary at 115200", true, {}, "ROVA100,0,115200,8,1,0", {}, 115200, false},
      {"NMEA at 9600", true, {}, "ROVA100,1,9600,8,1,0", {}, 9600, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimOptions o = Seeded(8);
    // Every case starts at 57600 so that both a change and a refusal can be told apart.
    o.baud = 57600;
    o.nmea = c.nmea;
    Harness h(o);
    h.RunTo(2.5);
    ASSERT_EQ(h.rx.NmeaMode(), c.nmea);
    const std::size_t mark = h.Mark();
    // An empty command means the case is sent as an NMEA sentence instead.
    if (c.command.empty())
      h.Sentence(c.sentence);
    else
      h.Command(c.command);
    // NMEA sentences changing the line produce no answer, so no message may be added.
    if (c.answer.empty())
      EXPECT_EQ(h.Mark(), mark);
    else
      EXPECT_EQ(h.Last().payload, c.answer);
    EXPECT_EQ(h.rx.Baud(), 57600) << "changed before the answer went out";
    // The new speed and mode apply only here; refused commands leave 57600, and a hot start keeps
    // it while a factory reset goes to 38400.
    h.rx.CommitLineSpeed();
    EXPECT_EQ(h.rx.Baud(), c.baud);
    EXPECT_EQ(h.rx.NmeaMode(), c.nmeaAfter);
  }
}

TEST(SimReceiverTest, StartsInNmeaWithTheSetupDialogsRates) {
  SimOptions o = Seeded(9);
  o.nmea = true;
  Harness h(o);
  // Epochs at 0..9 give exactly ten of each per-second sentence.
  h.RunTo(9.5);
  std::map<std::string, int> count;
  for (const Msg& m : h.reader.msgs) {
    ASSERT_TRUE(m.nmea) << "binary MID " << m.Mid();
    EXPECT_TRUE(SentenceChecksumValid(m.text)) << m.text;
    ++count[SentenceType(m.text)];
  }
  EXPECT_EQ(count["GGA"], 10);
  EXPECT_EQ(count["GSA"], 10);
  EXPECT_EQ(count["RMC"], 10);
  EXPECT_GE(count["GSV"], 2);  // every fifth second, several sentences each
  EXPECT_EQ(count["GLL"] + count["VTG"], 0);
  // Without a baud option the receiver reports 0.
  EXPECT_EQ(h.rx.Baud(), 0) << "no speed without --baud";
}

TEST(SimReceiverTest, NmeaSentencesFollowTheRatesAndChecksumFlagsOfTheSwitch) {
  Harness h(Seeded(5));
  h.RunTo(1.5);
  // GGA every second, GLL never, GSA every second, GSV every 5 s, RMC every
  // 2 s without checksum, VTG every second.
  h.Command(NmeaModeCommand({1, 0, 1, 5, 2, 1}, {1, 1, 1, 1, 0, 1}, 9600));
  EXPECT_EQ(h.Last().payload, (Bytes{11, 129, 0}));
  const std::size_t mark = h.Mark();
  // The epochs at 2..12 give the eleven seconds checked below.
  h.RunTo(12);  // epochs 2..12

  std::map<int, std::set<std::string>> typesBySecond;
  int second = -1;
  for (std::size_t i = mark; i < h.reader.msgs.size(); ++i) {
    const Msg& m = h.reader.msgs[i];
    ASSERT_TRUE(m.nmea) << "binary MID " << m.Mid() << " in NMEA mode";
    const std::string type = SentenceType(m.text);
    // "$GPGGA," is seven characters and the time follows as hhmmss, so the seconds sit at index
    // 11..12; every sentence until the next GGA is put under this second.
    if (type == "GGA") second = std::stoi(m.text.substr(11, 2));  // $GPGGA,hhmmss
    ASSERT_GE(second, 0) << "the epoch does not start with GGA";
    typesBySecond[second].insert(type);
    if (type == "RMC") {
      EXPECT_EQ(m.text.find('*'), std::string::npos) << m.text;
    } else {
      EXPECT_TRUE(SentenceChecksumValid(m.text)) << m.text;
    }
  }
  ASSERT_EQ(typesBySecond.size(), 11u);
  for (const auto& [s, types] : typesBySecond) {
    std::set<std::string> expected{"GGA", "GSA", "VTG"};
    // Since the run starts at a whole minute, the second of day within the minute decides the
    // five- and two-second rates.
    if (s % 5 == 0) expected.insert("GSV");
    if (s % 2 == 0) expected.insert("RMC");
    EXPECT_EQ(types, expected) << "second " << s;
  }
}

TEST(SimReceiverTest, NmeaModeAnswersItsProprietarySentences) {
  SimOptions options = Seeded(6);
  options.ttff.cold = 12;
  Harness h(options);
  // Switches to NMEA at time 0 so that all later output is sentences.
  h.RunTo(0);
  h.Command(NmeaModeCommand({1}, {1}, 4800));
  const auto sentences = [&](std::size_t from, const std::string& prefix) {
    std::vector<std::string> found;
    for (std::size_t i = from; i < h.reader.msgs.size(); ++i)
      if (h.reader.msgs[i].text.rfind(prefix, 0) == 0) found.push_back(h.reader.msgs[i].text);
    return found;
  };
  // Binary commands are not read in NMEA mode.
  std::size_t mark = h.Mark();
  // Would be answered in binary mode; here nothing at all may come out.
  h.Command({132, 0});
  EXPECT_EQ(h.Mark(), mark);

  // Debug text on, then off.
  mark = h.Mark();
  h.Sentence("ROVA105,1");
  h.RunTo(40);
  const auto debug = sentences(mark, "$PQZVTXT,");
  ASSERT_FALSE(debug.empty());
  for (const std::string& s : debug) EXPECT_TRUE(SentenceChecksumValid(s)) << s;
  mark = h.Mark();
  h.Sentence("ROVA105,0");
  h.RunTo(80.5);
  EXPECT_TRUE(sentences(mark, "$PQZVTXT,").empty());

  // A cold start: GGA without a fix (quality 0) for twelve seconds.
  mark = h.Mark();
  // A cold start as a sentence; with ttff.cold at 12, twelve GGA sentences between 80.5 and 100
  // must report no fix.
  h.Sentence("ROVA101,0,0,0,0,0,0,12,4");
  h.RunTo(100);
  int withoutFix = 0;
  for (const std::string& gga : sentences(mark, "$GPGGA,")) {
    // $GPGGA,time,lat,N,lon,E,quality,...
    std::size_t at = 0;
    // Steps past six commas to reach the quality field.
    for (int field = 0; field < 6; ++field) at = gga.find(',', at) + 1;
    withoutFix += gga[at] == '0';
  }
  EXPECT_EQ(withoutFix, 12);

  // Aiding in NMEA is acknowledged by sentence number.
  mark = h.Mark();
  h.Sentence("ROVA107,2400,7,2,1,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
  ASSERT_EQ(sentences(mark, "$ROVA154,").size(), 1u);
  // The acknowledgement names the sentence number it answers, 107, right after "$ROVA154,".
  EXPECT_EQ(h.Last().text.substr(0, 12), "$ROVA154,107");

  // Back to binary only with a sound sentence.
  mark = h.Mark();
  // This sentence carries 00 instead of its computed checksum and must not switch the mode, so no
  // MID 2 appears by t = 101.
  h.Sentence("ROVA100,0,57600,8,1,0", "00");
  h.RunTo(101);
  EXPECT_TRUE(h.All(2, mark).empty());
  // The same sentence with its computed checksum switches back, and the epoch at 102 comes out as
  // MID 2.
  h.Sentence("ROVA100,0,57600,8,1,0");
  h.RunTo(102);
  EXPECT_EQ(h.All(2, mark).size(), 1u);
  EXPECT_TRUE(h.reader.reports.empty());
}

TEST(SimReceiverTest, ReportsTheParametersTheHostSet) {
  using Params = zelvo::RxMgrParamsRecord;
  struct Case {
    const char* name;
    Bytes command;
    // A null check means the case only tests the acknowledgement and the MID 43 echo.
    std::function<void(const Params&)> check;  // in the navigation parameters
  };
  const Case cases[] = {
      {"DGPS source",
       {133, 0, 0, 0, 0, 0, 0},
       [](const Params& r) { EXPECT_EQ(+r.dgpsSource, 0); }},
      {"mode mask",
       {136, 0, 1, 3, 0, 0, 0x01, 0xF4, 1, 1, 0, 60, 0, 1},
       [](const Params& r) {
         EXPECT_EQ(+r.degradedMode, 3);
         EXPECT_EQ(+r.altitude, 500);
         EXPECT_EQ(+r.altHoldMode, 1);
         EXPECT_EQ(+r.altHoldSource, 1);
         EXPECT_EQ(+r.degradedTimeout, 60);
         EXPECT_EQ(+r.drTimeout, 0);
         EXPECT_EQ(+r.trackSmoothing, 1);
       }},
      {"DOP mask", {137, 2, 5, 6, 7}, [](const Params& r) { EXPECT_EQ(+r.dopMaskMode, 2); }},
      {"DGPS mode",
       {138, 2, 90},
       [](const Params& r) {
         EXPECT_EQ(+r.dgpsMode, 2);
         EXPECT_EQ(+r.dgpsTimeout, 90);
       }},
      {"elevation mask",
       {139, 0, 50, 0, 150},
       [](const Params& r) { EXPECT_EQ(+r.elevMask, 150); }},
      {"power mask", {140, 28, 33}, [](const Params& r) { EXPECT_EQ(+r.powerMask, 33); }},
      {"static navigation", {143, 1}, [](const Params& r) { EXPECT_EQ(+r.staticNav, 1); }},
      {"low power",
       {151, 0, 0, 0, 200, 0, 0, 0, 200},
       [](const Params& r) {
         EXPECT_EQ(+r.lpOnTime, 200u);
         EXPECT_EQ(+r.lpInterval, 1000u);
         EXPECT_EQ(+r.lpMode, 1);
       }},
      {"SBAS", {170, 122, 0, 0x08, 0, 0}, nullptr},
  };
  // All cases share one receiver, so settings add up and the final polls see all of them.
  Harness h(Seeded(7));
  h.RunTo(1);
  auto store = std::make_unique<CData>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint8_t mid = c.command[0];
    h.Command(c.command);
    EXPECT_EQ(h.Last().payload, (Bytes{11, mid, 0}));
    // MID 168 polls the parameters set by the given MID; the answer is MID 43 followed by the
    // command's own bytes.
    h.Command({168, mid});
    Bytes report{43};
    report.insert(report.end(), c.command.begin(), c.command.end());
    // The mode mask's report keeps the command's layout, the SID in place of
    // the command's byte 1, so that each value is where the command has it.
    if (mid == 136) report.erase(report.begin() + 2);
    EXPECT_EQ(h.Last().payload, report);
    if (mid == 136) {
      store->Decode(h.Last().payload.data(), static_cast<int>(h.Last().payload.size()));
      EXPECT_EQ(+store->paramNavMode.degradedMode, 3);
      EXPECT_EQ(+store->paramNavMode.altitude, 500);
    }
    // MID 152 asks for the navigation parameters, which come back as MID 19 and are decoded into
    // rxMgrParams.
    h.Command({152, 0});
    ASSERT_EQ(h.Last().Mid(), 19);
    store->Decode(h.Last().payload.data(), static_cast<int>(h.Last().payload.size()));
    if (c.check) c.check(store->rxMgrParams);
  }
  // The SBAS satellite set shows in the SBAS status.
  h.Command({166, 1, 50, 0, 0, 0, 0, 0});
  EXPECT_EQ(h.Last().payload, (Bytes{50, 122, 0, 18, 0x08}));

  // The APM settings come back in the navigation parameters' APM block.
  h.Command({53, 1, 5, 30, 0, 2, 4, 60, 1, 19, 2, 0});
  EXPECT_EQ(h.Last().payload, (Bytes{11, 53, 0}));
  h.Command({152, 0});
  store->Decode(h.Last().payload.data(), static_cast<int>(h.Last().payload.size()));
  ASSERT_TRUE(store->apmValid);
  // The test expects the duty byte 19 with bit 0x80 set, 2 and 4 packed into one byte as 0x24, and
  // the two priority values 1 and 2 combined as (1 << 2) | 2.
  EXPECT_EQ(+store->apm.enableDuty, 0x80 | 19);
  EXPECT_EQ(+store->apm.numFixes, 5);
  EXPECT_EQ(+store->apm.timeBetweenFixes, 30);
  EXPECT_EQ(+store->apm.errMax, 0x24);
  EXPECT_EQ(+store->apm.respTimeMax, 60);
  EXPECT_EQ(+store->apm.priorities, (1 << 2) | 2);

  // A command of the wrong length is refused and changes nothing; a poll for
  // parameters the receiver does not report is refused.
  h.Command({137, 1});
  EXPECT_EQ(h.Last().payload, (Bytes{12, 137, 0}));
  h.Command({168, 137});
  EXPECT_EQ(h.Last().payload, (Bytes{43, 137, 2, 5, 6, 7}));
  // MID 150 is accepted (see the catalogue test) but not reported by this poll, so the poll itself
  // is refused.
  h.Command({168, 150});
  EXPECT_EQ(h.Last().payload, (Bytes{12, 168, 0}));
}

TEST(SimReceiverTest, AnswersTheCatalogueWithAckOrNak) {
  struct Case {
    Bytes command;
    Bytes answer;
  };
  // Every command here yields exactly one answer; MID 11 acknowledges and MID 12 refuses, followed
  // by the command's MID and usually its sub-ID.
  const Case cases[] = {
      {{134, 0, 0, 0xE1, 0, 8, 1, 0, 0}, {11, 134, 0}},  // serial port
      {{150, 0, 0, 0, 1, 0, 10}, {11, 150, 0}},          // operating mode
      {{165, 0}, {11, 165, 0}},                          // UART configuration
      {{172, 2, 1, 0}, {11, 172, 2}},                    // DR navigation mode
      {{201, 0, 1}, {12, 201, 1}},                       // no Bluetooth module
      {{233, 1, 1}, {11, 233, 1}},                       // IF bandwidth
      {{233, 3, 1}, {12, 233, 3}},                       // no such AGC setting
      {{233, 1, 2}, {12, 233, 1}},                       // no such IF bandwidth mode
      {{232, 7, 0}, {12, 232, 7}},                       // unknown aiding SID
      {{190, 1}, {12, 190, 0}},                          // user input range
      {{41, 0}, {12, 41, 0}},                            // an output message
      {{128, 1, 2}, {12, 128, 0}},                       // truncated initialisation
  };
  Harness h(Seeded(8));
  h.RunTo(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.command[0]));
    const std::size_t mark = h.Mark();
    h.Command(c.command);
    ASSERT_EQ(h.Mark(), mark + 1);
    EXPECT_EQ(h.Last().payload, c.answer);
  }
}

TEST(SimReceiverTest, AgcPollsReportTheModesSetLast) {
  Harness h(Seeded(8));
  h.RunTo(0);
  const struct {
    const char* name;
    Bytes command;
    Bytes answer;
  } steps[] = {
      {"IF bandwidth at power-on: narrow", {233, 10}, {233, 255, 1}},
      {"RF power at power-on: normal", {233, 11}, {233, 254, 0}},
      {"set IF bandwidth wide", {233, 1, 0}, {11, 233, 1}},
      {"set RF power low", {233, 2, 1}, {11, 233, 2}},
      {"IF bandwidth as set", {233, 10}, {233, 255, 0}},
      {"RF power as set", {233, 11}, {233, 254, 1}},
      {"refused mode", {233, 2, 7}, {12, 233, 2}},
      {"refused mode changed nothing", {233, 11}, {233, 254, 1}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    const std::size_t mark = h.Mark();
    h.Command(step.command);
    ASSERT_EQ(h.Mark(), mark + 1);
    EXPECT_EQ(h.Last().payload, step.answer);
  }
}

TEST(SimReceiverTest, DeadReckoningPollsReportWhatWasSetLast) {
  Harness h(Seeded(12));
  h.RunTo(0);
  // Pads a command head with filler bytes i * 7 up to the given total size.
  const auto sized = [](std::initializer_list<std::uint8_t> head, std::size_t size) {
    Bytes b(head);
    for (std::size_t i = b.size(); i < size; ++i) b.push_back(static_cast<std::uint8_t>(i * 7));
    return b;
  };
  const Bytes sensorDefaults{48, 7, 4, 0x61, 0xA8, 0x57, 0xE4};
  const Bytes sensorSet{48, 7, 6, 0x5D, 0xC0, 0x4E, 0x20};
  const Bytes generic = sized({172, 17}, 67);
  Bytes genericEmpty{48, 14};
  genericEmpty.resize(67);
  Bytes genericReport{48, 14};
  // The generic-parameters report is MID 48 sub-ID 14 followed by the command's bytes after its
  // two-byte head, 67 bytes in all like the command.
  genericReport.insert(genericReport.end(), generic.begin() + 2, generic.end());

  struct Step {
    const char* name;
    Bytes command;
    Bytes answer;
  };
  // The steps run in order on one receiver; later polls see what earlier steps set.
  const Step steps[] = {
      {"sensor parameters at power-on", {172, 7}, sensorDefaults},
      {"no calibration yet", {172, 6}, {48, 6, 0, 0}},
      {"no generic parameters yet", {172, 18}, genericEmpty},
      {"valid with a fix", {172, 5}, {48, 5, 0, 0, 0, 0}},
      {"set sensor parameters", {172, 4, 6, 0x5D, 0xC0, 0x4E, 0x20}, {11, 172, 4}},
      {"sensor parameters as set", {172, 7}, sensorSet},
      {"scale factor calibration", {172, 3, 1, 0}, {11, 172, 3}},
      {"scale factor calibrated", {172, 6}, {48, 6, 2, 0}},
      {"set generic parameters", generic, {11, 172, 17}},
      {"generic parameters as set", {172, 18}, genericReport},
      {"navigation mode code", {172, 2, 4, 0}, {11, 172, 2}},
      {"initial user input", sized({172, 16}, 63), {11, 172, 16}},
      // Refused: values a receiver has no meaning for, and wrong lengths.
      {"navigation mode that is no code", {172, 2, 3, 0}, {12, 172, 2}},
      {"unknown calibration", {172, 3, 2, 0}, {12, 172, 3}},
      {"short sensor parameters", {172, 4, 6}, {12, 172, 4}},
      {"short generic parameters", {172, 17, 1, 2}, {12, 172, 17}},
      {"short initial user input", {172, 16, 0}, {12, 172, 16}},
      {"refused values changed nothing", {172, 7}, sensorSet},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const std::size_t mark = h.Mark();
    h.Command(step.command);
    ASSERT_EQ(h.Mark(), mark + 1);
    EXPECT_EQ(h.Last().payload, step.answer);
  }

  // A factory reset forgets what the host set; without a fix the DR data
  // is not valid.
  Bytes factory(25, 0);
  factory[0] = 128;
  factory[24] = 0x08;
  h.Command(factory);
  h.RunTo(1);
  h.Command({172, 7});
  EXPECT_EQ(h.Last().payload, sensorDefaults);
  h.Command({172, 6});
  EXPECT_EQ(h.Last().payload, (Bytes{48, 6, 0, 0}));
  h.Command({172, 5});
  // The last byte of the validity report becomes 1 after the factory reset without a fix, where it
  // was 0 with a fix.
  EXPECT_EQ(h.Last().payload, (Bytes{48, 5, 0, 0, 0, 1}));
}

TEST(SimReceiverTest, UploadedAlmanacAndEphemerisComeBackOnPoll) {
  Harness h(Seeded(9));
  h.RunTo(0);
  Bytes almanac{130};
  // 32 satellites with 14 16-bit words each, 28 bytes per satellite; w * 37 - 3000 wraps in uint16
  // so that negative results give high byte values too.
  for (int w = 0; w < 32 * 14; ++w) {
    const auto v = static_cast<std::uint16_t>(w * 37 - 3000);
    almanac.push_back(static_cast<std::uint8_t>(v >> 8));
    almanac.push_back(static_cast<std::uint8_t>(v));
  }
  h.Command(almanac);
  EXPECT_EQ(h.Last().payload, (Bytes{11, 130, 0}));
  const std::size_t mark = h.Mark();
  h.Command({146, 0});
  // Polling MID 146 returns one MID 14 per satellite, 32 in all, in order.
  const auto replies = h.All(14, mark);
  ASSERT_EQ(replies.size(), 32u);
  for (int s = 0; s < 32; ++s) {
    EXPECT_EQ(replies[s]->payload[1], s + 1);
    // Each reply carries the satellite number at byte 1 and then that satellite's 28 uploaded
    // bytes.
    EXPECT_TRUE(std::equal(replies[s]->payload.begin() + 2, replies[s]->payload.end(),
                           almanac.begin() + 1 + 28 * s));
  }

  // MID 149 with bytes 0 and 30 after it, followed by 44 word pairs.
  Bytes ephemeris{149, 0, 30};
  for (int w = 1; w < 45; ++w)
    ephemeris.insert(ephemeris.end(), {static_cast<std::uint8_t>(w), 0x5A});
  h.Command(ephemeris);
  EXPECT_EQ(h.Last().payload, (Bytes{11, 149, 0}));
  h.Command({147, 30, 0});
  Bytes expected{15, 30};
  // The MID 15 answer repeats the uploaded bytes from index 1, after the MID and the satellite
  // number.
  expected.insert(expected.end(), ephemeris.begin() + 1, ephemeris.end());
  EXPECT_EQ(h.Last().payload, expected);

  // One byte short makes the upload the wrong length and it is refused.
  almanac.pop_back();
  h.Command(almanac);
  EXPECT_EQ(h.Last().payload, (Bytes{12, 130, 0}));
}

TEST(SimReceiverTest, AsksForAidingUntilItHasIt) {
  // With eeRequests the receiver asks for aiding by MID 56 sub-ID 1 at 3 s.
  SimOptions options = Seeded(10);
  options.eeRequests = true;
  Harness h(options);
  h.RunTo(3);
  const auto requests = [&](std::size_t from) {
    std::vector<const Msg*> found;
    for (const Msg* m : h.All(56, from))
      if (m->payload[1] == 1) found.push_back(m);
    return found;
  };
  // Rebuilds the in-view mask from the newest tracker: every non-zero svid byte at 8, 23, 38, ...
  // sets bit svid - 1.
  const auto inView = [&] {
    std::uint32_t mask = 0;
    const Bytes& trk = h.All(4).back()->payload;
    for (std::size_t k = 8; k < trk.size(); k += 15)
      if (trk[k]) mask |= 1u << (trk[k] - 1);
    return mask;
  };
  auto first = requests(0);
  ASSERT_EQ(first.size(), 1u);
  const Bytes& request = first[0]->payload;
  ASSERT_EQ(request.size(), 13u);
  EXPECT_EQ(request[2], 3) << "both time-valid flags";
  const Bytes& nav = h.All(2).back()->payload;
  // The request's week (bytes 3..4) matches MID 2's week at bytes 22..23.
  EXPECT_EQ(U16(request, 3), U16(nav, 22));
  // MID 2's time of week is in hundredths of a second; dividing by 100 and then by 10 gives tens
  // of seconds.
  EXPECT_EQ(U32(request, 5), U32(nav, 24) / 100 / 10) << "time of week in units of 10 s";
  const std::uint32_t mask = U32(request, 9);
  EXPECT_EQ(mask, inView());

  // Aid two of them.
  std::vector<int> prns;
  for (int b = 0; b < 32 && prns.size() < 2; ++b)
    if (mask >> b & 1) prns.push_back(b + 1);
  // Aiding records start at byte 4 and lie 61 bytes apart; only the PRN byte of the first two is
  // filled, the rest stay zero.
  Bytes aiding(500, 0);
  aiding[0] = 232;
  aiding[1] = 1;
  aiding[4] = static_cast<std::uint8_t>(prns[0]);
  aiding[4 + 61] = static_cast<std::uint8_t>(prns[1]);
  h.Command(aiding);
  // Aiding is acknowledged by MID 56 sub-ID 255, naming MID 232 and its sub-ID.
  EXPECT_EQ(h.Last().payload, (Bytes{56, 255, 232, 1}));

  std::size_t mark = h.Mark();
  h.RunTo(33);  // the next request goes out at epoch 33
  const auto next = requests(mark);
  ASSERT_EQ(next.size(), 1u);
  const std::uint32_t aided = (1u << (prns[0] - 1)) | (1u << (prns[1] - 1));
  // The next request leaves out the two aided satellites.
  EXPECT_EQ(U32(next[0]->payload, 9), inView() & ~aided);
  // The satellite states mark the aided satellites.
  for (const Msg* m : h.All(30, mark)) {
    const bool isAided = aided >> (m->payload[1] - 1) & 1;
    // Byte 70 of each MID 30 has bit 0x10 set only for aided satellites.
    EXPECT_EQ((m->payload[70] & 0x10) != 0, isAided) << +m->payload[1];
  }

  // Ephemeris state: extended for the aided ones, broadcast for the others
  // until broadcast ephemeris is switched off.
  for (const bool broadcastOff : {false, true}) {
    SCOPED_TRACE(broadcastOff ? "broadcast off" : "broadcast on");
    if (broadcastOff) {
      // Switches broadcast ephemeris off; the acknowledgement names sub-ID 255.
      h.Command({232, 255, 1, 0, 0, 0});
      EXPECT_EQ(h.Last().payload, (Bytes{56, 255, 232, 255}));
    }
    h.Command({232, 2, 0xFF, 0xFF, 0xFF, 0xFF});
    const Bytes& state = h.Last().payload;
    // 2 header bytes plus 32 records of 8 bytes.
    ASSERT_EQ(state.size(), 258u);
    const std::uint32_t view = inView();
    for (int i = 0; i < 32; ++i) {
      const std::uint8_t flag = state[2 + 8 * i + 1];
      // 2 for aided satellites, 1 for those in view while broadcast ephemeris is on, 0 otherwise.
      const int expected = (aided >> i & 1) ? 2 : (view >> i & 1) && !broadcastOff ? 1 : 0;
      EXPECT_EQ(flag, expected) << "SV " << i + 1;
    }
  }
}

TEST(SimReceiverTest, DamageHitsTheChosenFractionAndNeverAltersWhatIsDelivered) {
  SimOptions clean = Seeded(12);
  SimOptions damaged = clean;
  damaged.corrupt = 0.3;
  // Same seed in both; only the damage option differs.
  Harness a(clean), b(damaged);
  a.RunTo(300);
  b.RunTo(300);
  EXPECT_TRUE(a.reader.reports.empty());
  // Damage uses its own random numbers: the damaged run delivers a subset of
  // the clean run's messages, in order and unchanged.
  std::size_t j = 0;
  for (const Msg& m : b.reader.msgs) {
    while (j < a.reader.msgs.size() && a.reader.msgs[j].payload != m.payload) ++j;
    ASSERT_LT(j, a.reader.msgs.size()) << "a delivered message was altered";
    ++j;
  }
  // One damaged frame in three has a bad checksum and is lost.
  const double lost = 1.0 - static_cast<double>(b.reader.msgs.size()) / a.reader.msgs.size();
  // About one damaged frame in three is lost, so 0.3 / 3 = 0.1 of the messages are missing, give
  // or take 0.03.
  EXPECT_NEAR(lost, 0.3 / 3, 0.03);
  int badChecksums = 0, badTails = 0;
  for (const std::string& r : b.reader.reports) {
    badChecksums += r.find("bad chksum") != std::string::npos;
    badTails += r.find("bad tail sync") != std::string::npos;
  }
  // (A frame damaged before the reader's first good one goes unreported.)
  EXPECT_NEAR(badChecksums, static_cast<double>(a.reader.msgs.size() - b.reader.msgs.size()), 1);
  // Bad tail reports come in about the same number as bad checksums, within 35 percent.
  EXPECT_NEAR(badTails, badChecksums, badChecksums * 0.35);
}

}  // namespace
}  // namespace zelvosim::test
