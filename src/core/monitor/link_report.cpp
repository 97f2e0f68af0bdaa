/*
 * Turns link counters into text: a fixed-width summary of the totals followed by one line per MID
 * that was seen, and a one-line diagnosis for a stream that produced no message. The diagnosis
 * checks the totals in a set order, so the first case that matches names the cause.
 */
#include "monitor/link_report.h"

#include <cstdio>

#include "messages/catalogue.h"

namespace zelvo {

namespace {

// Name left-aligned in 24 columns, value right-aligned in 12, then extra with no separator, so
// extra brings its own leading space.
void Line(std::string& out, const char* name, unsigned long long value, const char* extra = "") {
  char text[160];
  std::snprintf(text, sizeof text, "  %-24s %12llu%s\n", name, value, extra);
  out += text;
}

}  // namespace

std::string LinkStatsText(const CLinkCounters& c) {
  const LinkTotals& t = c.Totals();
  std::string out = "link statistics:\n";
  char extra[96];
  Line(out, "bytes", t.bytes);
  Line(out, "good binary frames", t.frames);
  Line(out, "NMEA sentences", t.nmea);
  Line(out, "bad checksums", t.badChecksums);
  Line(out, "length faults", t.lengthFaults);
  Line(out, "tail faults", t.tailFaults);
  // extra is formatted just before each Line that may use it, since the same buffer serves both
  // the LF-only and the missed-epochs notes.
  std::snprintf(extra, sizeof extra, " (%llu ending with LF only)",
                static_cast<unsigned long long>(t.lfOnlyNmea));
  Line(out, "broken NMEA lines", t.brokenNmea, t.lfOnlyNmea > 0 ? extra : "");
  Line(out, "bytes skipped (resync)", t.skipped);
  std::snprintf(extra, sizeof extra, " (%llu epochs missed)",
                static_cast<unsigned long long>(t.missedEpochs));
  Line(out, "navigation epoch gaps", t.epochGaps, t.epochGaps > 0 ? extra : "");

  // "  MID 2 MeasuredNavigation  120" for every MID seen.
  bool any = false;
  // The heading is added only before the first MID with a nonzero count, so a stream with no
  // frames prints none.
  for (int mid = 0; mid < 256; ++mid) {
    const std::uint64_t n = c.MidCount(mid);
    if (n == 0) continue;
    if (!any) out += "messages per MID:\n";
    any = true;
    const char* name = GetMidName(mid, 0);
    // A leading "MID_" is dropped from the name for the table.
    if (std::string_view(name).starts_with("MID_")) name += 4;
    char text[96];
    std::snprintf(text, sizeof text, "  %3d %-28s %12llu\n", mid, name,
                  static_cast<unsigned long long>(n));
    out += text;
  }
  return out;
}

std::string NoMessageReason(const LinkTotals& t) {
  if (t.Messages() > 0) return {};
  char text[320];
  const auto n = [](std::uint64_t v) { return static_cast<unsigned long long>(v); };
  // The first case that matches decides. Example: 1000 bytes with 600 skipped and 3 bad checksums
  // gives 1200 > 1000 and the noise line; with 400 skipped it falls through to the cases after it.
  if (t.bytes == 0) {
    std::snprintf(text, sizeof text, "no message: the capture is empty");
  } else if (t.Faults() > 0 && t.skipped * 2 > t.bytes) {
    // Mostly bytes that start nothing, with the odd fault among them: noise
    // rather than a receiver's output; what was found says so.
    std::snprintf(text, sizeof text,
                  "no message in %llu bytes: %llu bytes with no frame start (A0 A2) or '$', "
                  "%llu bad checksums, %llu length faults, %llu tail faults, %llu broken NMEA "
                  "lines; is this a raw receiver capture?",
                  n(t.bytes), n(t.skipped), n(t.badChecksums), n(t.lengthFaults), n(t.tailFaults),
                  n(t.brokenNmea));
  } else if (t.lfOnlyNmea > 0) {
    // LF-only lines are tested before bad checksums, so a stream that has both is reported by its
    // line ends.
    std::snprintf(text, sizeof text,
                  "no message: %llu NMEA-looking lines end with LF only; NMEA lines must end "
                  "with CR LF",
                  n(t.lfOnlyNmea));
  } else if (t.badChecksums > 0) {
    std::snprintf(text, sizeof text, "no message: all %llu binary frames had a bad checksum",
                  n(t.badChecksums));
  } else if (t.lengthFaults > 0) {
    std::snprintf(text, sizeof text,
                  "no message: %llu frames or lines were longer than the receive limit",
                  n(t.lengthFaults));
  } else if (t.brokenNmea > 0) {
    std::snprintf(text, sizeof text,
                  "no message: %llu NMEA lines hold bytes that have no place in a sentence",
                  n(t.brokenNmea));
  } else if (t.tailFaults > 0) {
    std::snprintf(text, sizeof text, "no message: %llu frames or lines had wrong end bytes",
                  n(t.tailFaults));
  } else if (t.skipped == t.bytes) {
    // Reached only with no fault at all and every byte hunted over without a start being found.
    std::snprintf(text, sizeof text,
                  "no message: no frame start (A0 A2) or '$' in %llu bytes; is this a raw "
                  "receiver capture?",
                  n(t.bytes));
  } else {
    // No fault and not every byte skipped: a start was found, but its message never completed
    // before the totals were taken.
    std::snprintf(text, sizeof text, "no message: the capture ends inside its first message");
  }
  return text;
}

}  // namespace zelvo
