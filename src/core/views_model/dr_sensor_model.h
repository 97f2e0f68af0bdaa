// The ZelvoDR sensor view's texts: the raw sensor samples of the DR data
// block (MID 48 SID 8), of the wheel-tick input (MID 172 SID 9) and of the
// gyroscope and accelerometer input (MID 172 SID 14, sensor type 12), as a
// package line, a data-type line and a grid of eleven rows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "messages/records_dr.h"

class CData;

namespace zelvo::views {

inline constexpr int kDrSensorRows = 11;
inline constexpr int kDrSensorColumns = 5;

struct DrSensorTexts {
  std::string package, dataType, valid, reverse;
  std::array<std::array<std::string, kDrSensorColumns>, kDrSensorRows> values;
  std::array<std::string, kDrSensorRows> time, validity;
  bool operator==(const DrSensorTexts&) const = default;
};

// The texts follow the messages in order. A message's record is kept and
// spelled out when the texts are read next, and only when a later message
// does not write every text it writes: a view that reads the texts once
// per refresh formats a burst's last messages, not all of them.
class CDrSensorModel {
 public:
  CDrSensorModel();
  // A message (update hint 1); false when the view does not show it.
  bool OnMessage(const CData& store);
  const DrSensorTexts& Texts() const;

 private:
  using Record =
      std::variant<zelvo::DrDataBlkRecord, zelvo::WheelTickRecord, zelvo::SensorDataRecord>;
  // The texts a record writes (bits of the groups of DrSensorTexts).
  static unsigned Writes(const Record& record);
  void Keep(const Record& record);
  void Take() const;
  void From(const zelvo::DrDataBlkRecord& r) const;
  void From(const zelvo::WheelTickRecord& r) const;
  void From(const zelvo::SensorDataRecord& r) const;

  mutable DrSensorTexts m_Texts;
  mutable std::vector<Record> m_Waiting;
  mutable std::vector<unsigned char> m_Skip;
};

}  // namespace zelvo::views
