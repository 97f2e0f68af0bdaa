/*
 * Validates and packs the ZelvoDR initial user input and generic sensor commands, and turns the
 * receiver's decoded sensor-parameter reply back into the same groups the set builder takes. Each
 * Check function is meant to run before its Build function, because the builders scale and cast
 * without range tests of their own. A polled answer read through DrGenericSensorFromReply can be
 * edited and passed straight to BuildDrGenericSensorSet.
 */
#include "commands/dr_commands.h"

#include <cmath>

namespace zelvo {
namespace {

// value x scale rounded, when it lies within lo..hi after scaling.
bool Scaled(double value, double scale, double lo, double hi, long long& out) {
  // Rounding happens before the range test, so a heading of 359.996 deg gives 36000 and is
  // refused, while 359.994 gives 35999 and passes; a NaN fails both comparisons and is refused.
  const double v = std::round(value * scale);
  if (!(v >= lo && v <= hi)) return false;
  out = static_cast<long long>(v);
  return true;
}

}  // namespace

CheckMessage CheckDrInitialUserInput(const DrInitialUserInputParams& p) {
  long long v = 0;
  if (p.positionValid) {
    // The tests are written as negated ranges so that a NaN entry is rejected instead of slipping
    // past both comparisons.
    if (!(p.latitude >= -90 && p.latitude <= 90)) return "Latitude must be -90 to 90 degrees.";
    if (!(p.longitude >= -180 && p.longitude <= 180))
      return "Longitude must be -180 to 180 degrees.";
    if (!(p.altitude >= -1000 && p.altitude <= 100000))
      return "Altitude must be -1000 to 100000 m.";
    if (!(p.positionError >= 0 && p.positionError <= 10000))
      return "Position uncertainty must be 0 to 10000 m.";
  }
  if (p.headingValid) {
    if (!Scaled(p.heading, 100, 0, 35999, v)) return "Heading must be 0 to 359.99 degrees.";
    if (!(p.headingError >= 0 && p.headingError <= 180))
      return "Heading uncertainty must be 0 to 180 degrees.";
  }
  return {};
}

Payload BuildDrInitialUserInput(const DrInitialUserInputParams& p) {
  // MID and SID lead the payload and the flags byte follows, so the first data field lands at
  // offset 3 as the layout in the header expects.
  Payload out{172, 16};
  PutU8(out, (p.positionValid ? 1u : 0u) | (p.headingValid ? 2u : 0u));
  const auto put32 = [&out](bool given, double value, double scale) {
    // llround followed by the unsigned cast keeps the two's-complement bits of a negative value,
    // e.g. latitude -33.5 gives -335000000 in the signed field.
    PutU32(out, given ? static_cast<std::uint32_t>(std::llround(value * scale)) : 0u);
  };
  const auto put16 = [&out](bool given, double value, double scale) {
    PutU16(out, given ? static_cast<unsigned>(std::lround(value * scale)) : 0u);
  };
  put32(p.positionValid, p.latitude, 1e7);
  put32(p.positionValid, p.longitude, 1e7);
  put32(p.positionValid, p.altitude, 100);
  put32(p.positionValid, p.positionError, 100);
  put16(p.headingValid, p.heading, 100);
  put16(p.headingValid, p.headingError, 100);
  // The fields fill 23 bytes; padding with zeros up to 63 supplies the 40 reserved bytes.
  out.resize(kDrInitialUserInputBytes, 0);
  return out;
}

CheckMessage CheckDrGenericSensor(const DrGenericSensorParams& p) {
  for (const DrGenericSensorGroup& g : p.groups) {
    // Stops at the first out-of-range kind or value, so the message shows only that field's range.
    if (CheckMessage m = CheckIntRange(g.kind, 0, 255); !m.empty()) return m;
    for (std::int64_t v : g.values)
      if (CheckMessage m = CheckIntRange(v, 0, 4294967295LL); !m.empty()) return m;
  }
  return {};
}

Payload BuildDrGenericSensorSet(const DrGenericSensorParams& p) {
  Payload out{172, 17};
  for (const DrGenericSensorGroup& g : p.groups) {
    // Each group adds one kind byte and three 4-byte values after the two header bytes: 2 + 5 x 13
    // = 67 bytes.
    PutU8(out, static_cast<unsigned>(g.kind));
    for (std::int64_t v : g.values) PutU32(out, static_cast<std::uint32_t>(v));
  }
  return out;
}

Payload BuildDrGenericSensorPoll() {
  return {172, 18};
}

DrGenericSensorParams DrGenericSensorFromReply(const DrSensorParams14Record& reply) {
  DrGenericSensorParams out;
  // Copies one reply entry into each of the five groups the params hold.
  for (std::size_t i = 0; i < out.groups.size(); ++i) {
    out.groups[i].kind = reply.entry[i].kind;
    for (std::size_t k = 0; k < 3; ++k) out.groups[i].values[k] = reply.entry[i].value[k];
  }
  return out;
}

}  // namespace zelvo
