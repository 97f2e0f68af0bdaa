/*
 * Keeps the DR sensor view's texts from three kinds of sensor message and formats them lazily.
 * OnMessage queues a copy of each accepted record through Keep. Reading Texts, or a queue that
 * reaches 64, runs Take, which skips every queued record whose text groups are all written again
 * later and hands the rest, oldest first, to the From overload for its type. Each From writes just
 * the groups Writes claims for it, so a skipped record leaves nothing that a later one would not
 * replace. All of this runs from const Texts, so the members are mutable.
 */
#include "views_model/dr_sensor_model.h"

#include <cstdint>

#include "messages/cdata.h"
#include "views_model/text_format.h"

namespace zelvo::views {
namespace {

// Eight characters, bit 7 first: 0x05 gives "00000101"; bits above 7 are ignored.
std::string ValidityBits(unsigned value) {
  std::string text;
  for (int bit = 7; bit >= 0; --bit) text += ((value >> bit) & 1) != 0 ? '1' : '0';
  return text;
}

// Columns of a wheel-tick data set by sensor type: the data-type line and
// one format and divisor per column; w1..w4 read as signed where they carry
// a rate or an acceleration.
struct WheelType {
  const char* dataType;
  const char* format[kDrSensorColumns];
  double divisor[kDrSensorColumns];
  bool signedValues;
};

// Types 1 to 8 pair up with and without a reverse signal, 9 and 10 have their own columns, and any
// other type has no table, which From and Writes treat as leaving data type and values untouched.
// The divisors turn raw counts into the shown units, and signed types read the wheel words as
// int16.
const WheelType* WheelTypeOf(int type) {
  static const WheelType kGyroReverse = {
      "Sensor Data Type: Gyro, Speed Data, and Reverse",
      {"Odo Spd: %.2f m/s", "Gyro: %.2f deg/s", "n/a:", "n/a:", "n/a:"},
      {100, 100, 1, 1, 1},
      true};
  static const WheelType kPulses = {"Sensor Data Type: 4 Wheel Pulses, and Reverse",
                                    {"Odo Spd: %.2f m/s", "RF: %.2f pulses", "LF: %.2f pulses",
                                     "RR: %.2f pulses", "LR: %.2f pulses"},
                                    {100, 1, 1, 1, 1},
                                    false};
  static const WheelType kSpeed = {
      "Sensor Data Type: 4 Wheel Speed, and Reverse",
      {"Odo Spd: %.2f m/s", "RF: %.2f m/s", "LF: %.2f m/s", "RR: %.2f m/s", "LR: %.2f m/s"},
      {100, 100, 100, 100, 100},
      false};
  static const WheelType kAngular = {
      "Sensor Data Type: 4 Wheel Angular Speed, and Reverse",
      {"Odo Spd: %.2f m/s", "RF: %.2f rad/s", "LF: %.2f rad/s", "RR: %.2f rad/s", "LR: %.2f rad/s"},
      {100, 100, 100, 100, 100},
      false};
  static const WheelType kSteering = {
      "Sensor Data Type: Gyro, Speed Data, Reverse, Steering Wheel Angle, Longitudinal "
      "Acceleration, Lateral Acceleration",
      {"Odo Spd: %.2f m/s", "Gyro: %.2f deg/s", "Steering Wheel: %.2f deg", "Long Acc: %.2f m/s²",
       "Lat Acc: %.2f m/s²"},
      {100, 100, 20, 1000, 1000},
      true};
  static const WheelType kDashboard = {
      "Sensor Data Type: Yaw Rate Gyro, Down Accel(Z), Long Accel(X), Lat Accel(Y)",
      {"Odo Spd: %.4f m/s", "Gyro: %.3f deg/s", "Down Acc: %.3f m/s²", "Long Acc: %.3f m/s²",
       "Lat Acc: %.3f m/s²"},
      {100, 100, 1668, 1668, 1668},
      true};
  switch (type) {
    case 1:
    case 5:
      return &kGyroReverse;
    case 2:
    case 6:
      return &kPulses;
    case 3:
    case 7:
      return &kSpeed;
    case 4:
    case 8:
      return &kAngular;
    case 9:
      return &kSteering;
    case 10:
      return &kDashboard;
    default:
      return nullptr;
  }
}

// Types 5..8 are those of 1..4 without a reverse signal.
const char* NoReverseText(int type) {
  switch (type) {
    case 5:
      return "Sensor Data Type: Gyro, Speed Data, NO Reverse";
    case 6:
      return "Sensor Data Type: 4 Wheel Pulses, NO Reverse";
    case 7:
      return "Sensor Data Type: 4 Wheel Speed, NO Reverse";
    case 8:
      return "Sensor Data Type: 4 Wheel Angular Speed, NO Reverse";
    default:
      return nullptr;
  }
}

// The groups of texts a message writes.
enum : unsigned {
  // One bit per group of DrSensorTexts; Take compares these bits to decide which queued records
  // still show.
  kPackage = 1,
  kDataType = 2,
  kValid = 4,
  kReverse = 8,
  kValues = 16,  // every cell of every row
  kTime = 32,
  kValidity = 64,
};

// Records kept before the oldest are spelled out anyway (a model whose
// texts are not read holds no more than this).
constexpr std::size_t kMostWaiting = 64;

}  // namespace

// Valid and reverse start as bare labels. Both vectors are reserved at the queue limit, which
// neither ever exceeds.
CDrSensorModel::CDrSensorModel() {
  m_Texts.valid = "# of Valid:";
  m_Texts.reverse = "Reverse:";
  m_Waiting.reserve(kMostWaiting);
  m_Skip.reserve(kMostWaiting);
}

bool CDrSensorModel::OnMessage(const CData& store) {
  if (store.mid == 48 && store.sid == 8) {
    Keep(store.drDataBlk);
    return true;
  }
  if (store.mid == 172 && store.sid == 9) {
    Keep(store.wheelTick);
    return true;
  }
  // Sensor data is taken only for sensor type 12; any other type falls through to false.
  if (store.mid == 172 && store.sid == 14 && store.sensorData.sensorType == 12) {
    Keep(store.sensorData);
    return true;
  }
  return false;
}

const DrSensorTexts& CDrSensorModel::Texts() const {
  // Pending records are formatted first, so the returned texts reflect every message received so
  // far.
  Take();
  return m_Texts;
}

void CDrSensorModel::Keep(const Record& record) {
  // At the limit the queue is flushed before adding, so it never holds more than 64 records.
  if (m_Waiting.size() >= kMostWaiting) Take();
  m_Waiting.push_back(record);
}

unsigned CDrSensorModel::Writes(const Record& record) {
  // The data block leaves the package line unchanged for packages above 2 and never writes a data
  // type, so those bits are left out.
  if (const auto* r = std::get_if<zelvo::DrDataBlkRecord>(&record))
    return (r->sensorPackage <= 2 ? kPackage : 0u) | kValid | kReverse | kValues | kTime |
           kValidity;
  // An unknown wheel-tick sensor type leaves data type and values as they were.
  if (const auto* r = std::get_if<zelvo::WheelTickRecord>(&record))
    return kPackage | kValid | kReverse | kTime | kValidity |
           (WheelTypeOf(r->sensorType) != nullptr ? kDataType | kValues : 0u);
  return kPackage | kDataType | kValid | kValues | kTime | kValidity;
}

void CDrSensorModel::Take() const {
  // Each text takes the value its last writer gives it, made from that
  // message's record alone: a message whose every text a later one writes
  // again changes nothing that shows.
  const std::size_t n = m_Waiting.size();
  if (n == 0) return;
  m_Skip.assign(n, 0);
  unsigned later = 0;
  // Scans newest first, gathering in later the groups any newer record writes. Example: a data
  // block with package 5, a wheel tick of type 3, then sensor data write 124, 127 and 119; the
  // wheel tick alone writes reverse (8), so it runs, while 124 is covered by 127 | 119 and the
  // data block is skipped.
  for (std::size_t i = n; i-- > 0;) {
    const unsigned writes = Writes(m_Waiting[i]);
    m_Skip[i] = (writes & ~later) == 0;
    later |= writes;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (m_Skip[i] == 0) std::visit([this](const auto& r) { From(r); }, m_Waiting[i]);
  m_Waiting.clear();
}

void CDrSensorModel::From(const zelvo::DrDataBlkRecord& r) const {
  DrSensorTexts& t = m_Texts;
  // Packages 0 to 2 set the package line; any other value keeps the previous one, as Writes
  // assumes.
  switch (r.sensorPackage) {
    case 0:
      t.package = "Sensor Package: Gyro && Odo";
      break;
    case 1:
      t.package = "Sensor Package: Odo && Dff";
      break;
    case 2:
      t.package = "Sensor Package: Odo && Cmp";
      break;
    default:
      break;
  }
  t.valid = Format("# of Valid: %d", r.validCount);
  const unsigned reverse = r.reverse;
  t.reverse = "Reverse:";
  // Ten reverse flags, bit 9 first.
  for (int bit = 9; bit >= 0; --bit) t.reverse += Format(" %d", (reverse >> bit) & 1);
  for (std::size_t i = 0; i < kDrSensorRows; ++i) {
    auto& row = t.values[i];
    for (std::string& cell : row) cell.clear();
    t.validity[i].clear();
    // The block carries ten samples: row 10 is blanked, and so are columns 2 to 4 of every row.
    if (i >= 10) {
      t.time[i].clear();
      continue;
    }
    const zelvo::DrDataSample& s = r.sample[i];
    const std::uint32_t time = s.timeTag;
    const std::int16_t odo = s.odoSpeed, gyro = s.gyroRate;
    t.time[i] = Format("Time: %lu", static_cast<unsigned long>(time));
    // Odo speed is reread as unsigned hundredths (raw 1234 gives "12.34 m/s"); the gyro rate stays
    // signed.
    row[0] = Format("Odo Spd: %.2f m/s", static_cast<std::uint16_t>(odo) * 0.01);
    row[1] = Format("Gyro Hdg Rte: %.2f deg/s", gyro * 0.01);
  }
}

void CDrSensorModel::From(const zelvo::WheelTickRecord& r) const {
  DrSensorTexts& t = m_Texts;
  const int type = r.sensorType;
  t.package = type == 10 ? "Sensor Package: Dashboard DR II" : "Sensor Package: Wheel Speed && Odo";
  const WheelType* w = WheelTypeOf(type);
  // Types 5 to 8 take their no-reverse wording; the other known types use the table's line.
  if (w != nullptr) t.dataType = NoReverseText(type) != nullptr ? NoReverseText(type) : w->dataType;
  t.valid = Format("# of Valid: %d", r.count);
  const unsigned reverse = r.reverse;
  t.reverse = "Reverse:";
  // Eleven reverse flags, bit 0 first, the reverse of the data block's order.
  for (int bit = 0; bit <= 10; ++bit) t.reverse += Format(" %d", (reverse >> bit) & 1);
  for (std::size_t i = 0; i < kDrSensorRows; ++i) {
    const zelvo::WheelTickEntry& e = r.entry[i];
    const std::uint32_t time = e.timeTag;
    t.time[i] = Format("Time: %d", static_cast<std::int32_t>(time));
    t.validity[i] = "Validity: " + ValidityBits(e.validity);
    // Time and validity fill all eleven rows even for an unknown type, whose values stay as
    // earlier messages left them.
    if (w == nullptr) continue;
    const std::uint16_t odo = e.odoSpeed;
    double values[kDrSensorColumns] = {static_cast<double>(odo)};
    for (std::size_t k = 0; k < 4; ++k) {
      const std::uint16_t v = e.wheel[k];
      // For signed types the word is reinterpreted: type 9 with 0xFF9C in wheel[1] reads -100,
      // which over divisor 20 shows "Steering Wheel: -5.00 deg".
      values[k + 1] = w->signedValues ? static_cast<std::int16_t>(v) : v;
    }
    for (std::size_t k = 0; k < kDrSensorColumns; ++k)
      t.values[i][k] = Format(w->format[k], values[k] / w->divisor[k]);
  }
}

void CDrSensorModel::From(const zelvo::SensorDataRecord& r) const {
  DrSensorTexts& t = m_Texts;
  t.package = "Sensor Package: Gyroscopes && Accelerometers";
  t.dataType =
      "Sensor Data Type: Yaw Rate Gyro, Pitch Rate Gyro, Down Accel(Z), Long Accel(X), Lat "
      "Accel(Y)";
  // All eleven rows are written whatever the count; column 0 holds the second gyro (value 4),
  // column 1 the first (value 0).
  for (std::size_t i = 0; i < kDrSensorRows; ++i) {
    const zelvo::SensorDataEntry& e = r.entry[i];
    const std::int16_t g1 = e.value[0], a1 = e.value[1], a2 = e.value[2], a3 = e.value[3],
                       g2 = e.value[4];
    const std::uint32_t time = e.time;
    const std::uint16_t validity = e.validity;
    auto& row = t.values[i];
    row[0] = Format("Gyro2: %.3f deg/s", g2 / 100.0);
    row[1] = Format("Gyro: %.3f deg/s", g1 / 100.0);
    row[2] = Format("Down Acc: %.3f m/s²", a1 / 1668.0);
    row[3] = Format("Long Acc: %.3f m/s²", a2 / 1668.0);
    row[4] = Format("Lat Acc: %.3f m/s²", a3 / 1668.0);
    t.time[i] = Format("Time: %d", static_cast<std::int32_t>(time));
    // Only the low 8 validity bits are shown.
    t.validity[i] = "Validity: " + ValidityBits(validity & 0xFF);
  }
  t.valid = Format("# of Valid: %d", r.count);
}

}  // namespace zelvo::views
