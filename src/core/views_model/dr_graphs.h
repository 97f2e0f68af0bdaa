// The two dead-reckoning graphs without their drawing. The wheel-tick graph:
// three strip-chart rows laid out like the signal view's channel rows (odo
// speed, right minus left front wheel, right minus left rear wheel), their
// scales and the colour of every sample. The sensor graph: the mean
// acceleration vector and rotation rates of a sensor-data message, and where
// its axes, vectors and rate arcs fall in the square plot.
#pragma once

#include <array>

#include "messages/records_dr.h"
#include "settings/settings.h"
#include "views_model/sat_colour.h"
#include "views_model/signal_layout.h"

namespace zelvo::views {

inline constexpr int kWheeltickRows = 3;
inline constexpr int kWheeltickSamples = 10;  // data sets plotted per message

using WheeltickLayout = ChartRowsLayout<kWheeltickRows>;
// The smallest client size that keeps a chart in every row (as wide as the
// signal view's) with its row name and both scale figures readable.
inline constexpr int kWheeltickMinimumWidth = kSignalMinimumWidth;
inline constexpr int kWheeltickMinimumHeight = kSignalTopMargin + kWheeltickRows * 40;

WheeltickLayout LayoutWheeltickView(int width, int height);

// The value range of a row.
struct WheeltickScale {
  int low = 0, high = 1;
  // Chart y of a value; values outside the range fall outside the chart.
  int SampleY(const SignalRowGeometry& row, int value) const;
};

// Row 0 from WheeltickOdoLow..High, rows 1 and 2 from WheeltickDeltaLow..High.
std::array<WheeltickScale, kWheeltickRows> WheeltickScales(const zelvo::CSigViewSettings& s);

// "Graph Name" over the text column, and the name of each row.
inline constexpr const char* kWheeltickHeader = "Graph Name";
inline constexpr std::array<const char*, kWheeltickRows> kWheeltickRowNames = {
    // The odometer speed is plotted as it arrives, in hundredths of m/s.
    "Odo Speed (cm/s)", "Right - Left Front Wheel", "Right - Left Rear Wheel"};

struct TickSample {
  int value = 0;
  SatColour colour = SatColour::kGreen;
  bool operator==(const TickSample&) const = default;
};

using WheeltickSamples = std::array<std::array<TickSample, kWheeltickSamples>, kWheeltickRows>;

// Row 0 the odo speed (red when validity bit 1 is clear); row 1 w1 - w2,
// row 2 w3 - w4 (green at or above 0, blue below, red unless both wheels'
// validity bits are set).
WheeltickSamples WheeltickSamplesOf(const zelvo::WheelTickRecord& r);

// Means over the entries of a sensor-data message: rates [deg/s] and
// accelerations [m/s^2]; all 0 for no entries.
struct SenseMeans {
  double yawRate = 0, gyro2Rate = 0, down = 0, longitudinal = 0, lateral = 0;
};
SenseMeans SenseMeansOf(const zelvo::SensorDataRecord& r);

struct PointI {
  int x = 0, y = 0;
  bool operator==(const PointI&) const = default;
};

struct SenseAxis {
  PointI end;
  PointI mid;   // the "1" mark; the end carries "2"
  bool bright;  // grey (up, right, up-right) or dark grey
};

struct SenseGraphGeometry {
  int size = 0;  // the square's side
  int e = 0;     // half of it; the centre is (e, e)
  std::array<SenseAxis, 6> axes{};
  double pixelsPerMs2 = 0;  // (e - 10) / 19.62
  PointI downEnd, longEnd, latEnd;
  static constexpr int kArcRadius = 20;
  PointI yawCentre, gyro2Centre;
  double yawStart = 270, yawSweep = 0;  // degrees, counter-clockwise
  double gyro2Start = 180, gyro2Sweep = 0;
};

SenseGraphGeometry LayoutSenseGraph(int width, int height, const SenseMeans& means);

}  // namespace zelvo::views
