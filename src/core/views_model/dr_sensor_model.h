// The ZelvoDR sensor view's texts: the raw sensor samples of the DR data
// block (MID 48 SID 8), of the wheel-tick input (MID 172 SID 9) and of the
// gyroscope and accelerometer input (MID 172 SID 14, sensor type 12), as a
// package line, a data-type line and a grid of eleven rows.
#pragma once

#include <array>
#include <string>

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

class CDrSensorModel {
 public:
  CDrSensorModel();
  // A message (update hint 1); false when the view does not show it.
  bool OnMessage(const CData& store);
  const DrSensorTexts& Texts() const { return m_Texts; }

 private:
  void FromDrDataBlock(const CData& store);
  void FromWheelTick(const CData& store);
  void FromSensorData(const CData& store);

  DrSensorTexts m_Texts;
};

}  // namespace zelvo::views
