// The link statistics as text: the summary's lines, and which reason a
// capture without messages gets when several faults are present at once.
#include "monitor/link_report.h"

#include <gtest/gtest.h>

namespace {

using zelvo::LinkTotals;
using zelvo::NoMessageReason;

TEST(LinkReport, TheFirstFittingReasonWins) {
  LinkTotals t;
  t.bytes = 100;
  t.skipped = 40;
  t.lfOnlyNmea = 2;
  t.brokenNmea = 3;
  t.badChecksums = 1;
  // A LF-only line explains the most common empty capture: it comes first.
  EXPECT_EQ(NoMessageReason(t),
            "no message: 2 NMEA-looking lines end with LF only; NMEA lines must end with CR LF");
  t.lfOnlyNmea = 0;
  EXPECT_EQ(NoMessageReason(t), "no message: all 1 binary frames had a bad checksum");
  t.badChecksums = 0;
  EXPECT_EQ(NoMessageReason(t),
            "no message: 3 NMEA lines hold bytes that have no place in a sentence");
  // Any message at all: nothing to explain.
  t.nmea = 1;
  EXPECT_EQ(NoMessageReason(t), "");
}

// Noise (random bytes): mostly bytes that start nothing, a few chance faults
// among them, a chance LF-only line too. What was found is said, not the
// chance line.
TEST(LinkReport, NoiseSaysWhatWasFound) {
  LinkTotals t;
  t.bytes = 10485760;
  t.skipped = 10042184;
  t.badChecksums = 44;
  t.lengthFaults = 98;
  t.tailFaults = 212;
  t.brokenNmea = 39366;
  t.lfOnlyNmea = 268;
  EXPECT_EQ(NoMessageReason(t),
            "no message in 10485760 bytes: 10042184 bytes with no frame start (A0 A2) or '$', 44 "
            "bad checksums, 98 length faults, 212 tail faults, 39366 broken NMEA lines; is this a "
            "raw receiver capture?");
}

TEST(LinkReport, StatisticsText) {
  zelvo::CLinkCounters c;
  const std::uint8_t nav[41] = {2};
  c.AddBytes(1234);
  c.AddFrame(nav, 41);
  c.AddFrame(nav, 41);
  c.AddBrokenNmea('\n');
  c.AddSkipped(37);
  const std::string s = zelvo::LinkStatsText(c);
  EXPECT_EQ(s,
            "link statistics:\n"
            "  bytes                            1234\n"
            "  good binary frames                  2\n"
            "  NMEA sentences                      0\n"
            "  bad checksums                       0\n"
            "  length faults                       0\n"
            "  tail faults                         0\n"
            "  broken NMEA lines                   1 (1 ending with LF only)\n"
            "  bytes skipped (resync)             37\n"
            "  navigation epoch gaps               0\n"
            "messages per MID:\n"
            "    2 MeasuredNavigation                      2\n");
}

}  // namespace
