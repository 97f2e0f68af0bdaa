// Charts drawn as inline SVG for the HTML report: line charts over time,
// the horizontal scatter with its CEP circles and the navigation-mode
// timeline. Every element is closed and every text escaped, so that the
// report reads as XML; long series are thinned to a bounded number of
// points; the series differ by dash pattern and marker as well as colour,
// so that they stay apart when printed in grey.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::report {

// v with `decimals` decimals, independent of the locale; "-" for NaN or
// infinity; never "-0".
std::string Num(double v, int decimals);
// Appends text with &, <, >, " and ' escaped; bytes that cannot stand in
// XML (control characters other than tab and line feed, broken UTF-8) become "?".
void AppendEscaped(std::string& out, std::string_view text);
std::string Escaped(std::string_view text);

struct Point {
  double x = 0, y = 0;
};

// At most maxPoints points (maxPoints >= 4): the series cut into buckets of
// consecutive points, each kept as its first point, its lowest and its
// highest, in order, so that spikes survive the thinning.
std::vector<Point> Decimate(const std::vector<Point>& points, std::size_t maxPoints);

struct PlotSeries {
  std::string label;
  std::vector<Point> points;  // x ascending
  int style = 0;              // index into the report's line styles
  bool step = false;          // a value holds until the next point
  bool markersOnly = false;   // a marker at every point, no line
};

struct PlotSpec {
  std::string title;  // read by screen readers
  std::string xLabel, yLabel;
  int width = 900, height = 260;
  std::optional<double> xMin, xMax, yMin, yMax;  // fixed bounds, else from the data
  double gap = 0;                // a line breaks where x jumps by more than this (0: never)
  bool legend = true;            // a legend row above the plot
  std::size_t maxPoints = 1200;  // per series
  bool markers = true;           // a few markers along each line
  bool integerX = false;         // x ticks on whole numbers (satellite numbers)
};

void AppendLineChart(std::string& out, const PlotSpec& spec, const std::vector<PlotSeries>& series);

struct ScatterSpec {
  std::string title;
  int size = 520;
  std::size_t maxPoints = 4000;
};

// East and north offsets [m] around the reference, with the CEP50 and CEP95
// circles (radii in metres; NaN: not drawn).
void AppendScatter(std::string& out, const ScatterSpec& spec, const std::vector<Point>& en,
                   double cep50, double cep95);

struct TimelineRow {
  std::string label;
  const char* fill = "#888888";
};

// Rows of a categorical timeline: each sample (x ascending) marks its row
// from its x until the next sample's x (or up to `gap` beyond it, when the
// next one comes later or never).
void AppendTimeline(std::string& out, const std::string& title, const std::string& xLabel,
                    const std::vector<TimelineRow>& rows, const std::vector<Point>& samples,
                    double xMin, double xMax, double gap);

}  // namespace zelvo::report
