/*
 * Builds one self-contained HTML page, with inline CSS and SVG charts, reporting on one or more
 * recordings. BuildHtmlReport runs the comparison over all receivers first, because it also yields
 * each input's accuracy statistics. It then writes the heading, the summary table, a comparison
 * section when there are several inputs, and one section per recording. With several inputs,
 * recordings are labelled by letter from A. Chart times are offsets from the first epoch, in
 * minutes for long spans.
 */
#include "report/html_report.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "evaluation/accuracy.h"
#include "evaluation/comparison.h"
#include "report/svg_plot.h"

namespace zelvo::report {

namespace {

using zelvo::eval::AccuracyStats;
using zelvo::eval::Comparison;

// In print, each capture section starts on a new page, and figures and tables are kept whole.
constexpr char kCss[] =
    "body{font-family:sans-serif;font-size:14px;color:#000;background:#fff;margin:24px;"
    "max-width:1100px}"
    "h1{font-size:24px;margin:0 0 6px}"
    "h2{font-size:19px;border-bottom:2px solid #444;margin:34px 0 8px;padding-bottom:2px}"
    "h3{font-size:15px;margin:20px 0 4px}"
    "table{border-collapse:collapse;margin:8px 0}"
    "th,td{border:1px solid #999;padding:3px 8px;text-align:left;vertical-align:top}"
    "th{background:#eee;font-weight:bold}"
    "td.num,th.num{text-align:right;font-variant-numeric:tabular-nums}"
    "figure{margin:4px 0 10px}"
    "figcaption{font-size:12px;color:#333;margin-top:2px}"
    "svg.chart{max-width:100%;height:auto;display:block}"
    ".multiples{display:flex;flex-wrap:wrap;gap:4px 10px}"
    ".multiples figure{margin:0}"
    ".multiples figcaption{font-weight:bold;text-align:center}"
    ".meta,.note{color:#333}"
    ".note{font-style:italic}"
    "@page{size:A4;margin:14mm}"
    "@media print{body{margin:0;max-width:none;font-size:10pt}"
    "section.capture{break-before:page}"
    "figure,table,h3{break-inside:avoid}h2,h3{break-after:avoid}}";

// Indexed by the NavMode value, so it needs one colour for each of the kNavModeCount modes.
constexpr const char* kModeFill[kNavModeCount] = {"#c8c8c8", "#8c564b", "#f0a030", "#2a8a3e",
                                                  "#1f4e9c"};

// Index 0 gives 'A'. Every index from 25 up gives 'Z', so labels repeat beyond the 26th input.
char Letter(std::size_t i) {
  return static_cast<char>('A' + (i < 26 ? i : 25));
}

// NaN or infinite values show as "-".
std::string Metres(double v) {
  return std::isfinite(v) ? Num(v, 3) + " m" : "-";
}

std::string Duration(double s) {
  if (!(s >= 0) || !std::isfinite(s)) return "-";
  const long long total = std::llround(s);
  const long long h = total / 3600, m = total / 60 % 60, sec = total % 60;
  std::string out;
  if (h > 0) out += std::to_string(h) + " h ";
  if (h > 0 || m > 0) out += std::to_string(m) + " min ";
  out += std::to_string(sec) + " s";
  return out;
}

std::string GpsTime(double t) {
  const double week = std::floor(t / 604800.0);
  return "week " + Num(week, 0) + ", " + Num(t - week * 604800.0, 2) + " s";
}

// The unit of a time axis: minutes for long recordings.
struct TimeAxis {
  double t0 = 0;
  // Scale and span follow from MakeTimeAxis; X maps a GPS time to the axis unit.
  double scale = 1;  // seconds per unit
  double span = 0;   // in units
  std::string label;
  double X(double t) const { return (t - t0) / scale; }
};

TimeAxis MakeTimeAxis(double first, double last) {
  TimeAxis a;
  a.t0 = first;
  const double span = std::max(0.0, last - first);
  // Spans over 1200 s switch to minutes. For example, a 3000 s span gives scale 60 and a span of
  // 50 units.
  const bool minutes = span > 1200;
  a.scale = minutes ? 60 : 1;
  a.span = span / a.scale;
  a.label = minutes ? "Time since the first epoch [min]" : "Time since the first epoch [s]";
  return a;
}

// The usual spacing of the times (the median step); 1 when unknown.
double TypicalStep(const std::vector<double>& times) {
  // Only strictly increasing steps count, so repeated or backward times are ignored.
  std::vector<double> steps;
  for (std::size_t i = 1; i < times.size(); ++i)
    if (times[i] > times[i - 1]) steps.push_back(times[i] - times[i - 1]);
  if (steps.empty()) return 1;
  // Takes the element at size/2, which for an even count is the upper middle value. For example,
  // steps {1, 1, 2, 5} give 2.
  std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() / 2), steps.end());
  return steps[steps.size() / 2];
}

// The head and every cell are escaped; numeric cells are right-aligned through the "num" class.
void Row(std::string& out, const char* head, const std::vector<std::string>& cells,
         bool numeric = false) {
  out += "<tr><th>";
  AppendEscaped(out, head);
  out += "</th>";
  for (const std::string& c : cells) {
    out += numeric ? "<td class=\"num\">" : "<td>";
    AppendEscaped(out, c);
    out += "</td>";
  }
  out += "</tr>\n";
}

void Note(std::string& out, const std::string& text) {
  out += "<p class=\"note\">";
  AppendEscaped(out, text);
  out += "</p>\n";
}

void Heading(std::string& out, const char* tag, const std::string& text) {
  out += std::string("<") + tag + ">";
  AppendEscaped(out, text);
  out += std::string("</") + tag + ">\n";
}

// The SVG goes in unescaped; the caption is escaped and left out when empty.
void Figure(std::string& out, const std::string& svg, const std::string& caption) {
  out += "<figure>" + svg;
  if (!caption.empty()) {
    out += "<figcaption>";
    AppendEscaped(out, caption);
    out += "</figcaption>";
  }
  out += "</figure>\n";
}

std::string LinkFaults(const LinkTotals& l) {
  // Gives "none" only when there are no faults, no skipped bytes and no epoch gaps.
  if (l.Faults() == 0 && l.skipped == 0 && l.epochGaps == 0) return "none";
  std::string s = "bad checksums " + std::to_string(l.badChecksums) + ", length faults " +
                  std::to_string(l.lengthFaults) + ", end-byte faults " +
                  std::to_string(l.tailFaults) + ", broken NMEA sentences " +
                  std::to_string(l.brokenNmea) + "; bytes skipped " + std::to_string(l.skipped) +
                  "; epoch gaps " + std::to_string(l.epochGaps);
  if (l.missedEpochs > 0) s += " (" + std::to_string(l.missedEpochs) + " epochs missed)";
  return s;
}

std::string TtffText(const CCaptureDigest& d) {
  const auto& events = d.TtffEvents();
  if (events.empty()) return "none (no acknowledged initialisation)";
  std::string s = std::to_string(events.size()) + ": ";
  // At most 20 events are listed, and ", ..." marks that there are more.
  const std::size_t shown = std::min<std::size_t>(events.size(), 20);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) s += ", ";
    // Each event reads as no fix, a fix whose start or end time is not usable, or its time to fix.
    if (!events[i].fixed)
      s += "no 3-D fix";
    else if (!d.InTime(events[i].start) || !d.InTime(events[i].end))
      s += "3-D fix (time unknown)";
    else
      s += Num(events[i].seconds, 1) + " s";
  }
  if (shown < events.size()) s += ", ...";
  // The mean and maximum use only fixed events with both ends in time, and appear only when there
  // are at least two of them.
  std::vector<double> fixed;
  for (const TtffEvent& e : events)
    if (e.fixed && d.InTime(e.start) && d.InTime(e.end)) fixed.push_back(e.seconds);
  if (fixed.size() > 1) {
    double sum = 0;
    for (double v : fixed) sum += v;
    s += " (mean " + Num(sum / static_cast<double>(fixed.size()), 1) + " s, max " +
         Num(*std::max_element(fixed.begin(), fixed.end()), 1) + " s)";
  }
  return s;
}

// Finds the first 3-D or DGPS epoch. It is reported as elapsed time when both times are usable,
// otherwise as an epoch count.
std::string FirstFixText(const CCaptureDigest& d) {
  const auto& nav = d.Nav();
  for (std::size_t i = 0; i < nav.size(); ++i) {
    if (nav[i].mode != NavMode::Fix3d && nav[i].mode != NavMode::Dgps) continue;
    if (i == 0) return "at the first epoch";
    if (d.InTime(nav.front().t) && d.InTime(nav[i].t))
      return Num(nav[i].t - nav.front().t, 1) + " s after the first epoch";
    return "after " + std::to_string(i) + " epochs (time unknown)";
  }
  return "none";
}

void SummaryTable(std::string& out, const std::vector<const ReportInput*>& inputs,
                  const std::vector<AccuracyStats>& acc) {
  out += "<table class=\"summary\"><thead><tr><th></th>";
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    out += "<th>";
    if (inputs.size() > 1) out += std::string(1, Letter(i)) + ": ";
    AppendEscaped(out, inputs[i]->name);
    out += "</th>";
  }
  out += "</tr></thead><tbody>\n";
  std::vector<std::string> c;
  // Fills c with one cell per input, calling f with each input and the accuracy stats at the same
  // index. acc must have at least as many entries as inputs.
  const auto Each = [&](auto f) {
    c.clear();
    for (std::size_t i = 0; i < inputs.size(); ++i) c.push_back(f(*inputs[i], acc[i]));
  };
  Each([](const ReportInput& in, const AccuracyStats&) {
    return in.digest.SoftwareVersion().empty() ? std::string("not seen (no MID 6)")
                                               : in.digest.SoftwareVersion();
  });
  Row(out, "Receiver software", c);
  Each([](const ReportInput& in, const AccuracyStats&) {
    const CCaptureDigest& d = in.digest;
    if (!d.HasEpochs()) return std::string("- (no MID 2 or MID 4)");
    std::string span = "GPS " + GpsTime(d.FirstTime()) + " to " + GpsTime(d.LastTime()) + " (" +
                       Duration(d.LastTime() - d.FirstTime()) + ")";
    if (d.OffTimeEpochs() > 0)
      span += "; " + std::to_string(d.OffTimeEpochs()) +
              " epochs without a usable GPS time are left off the charts";
    return span;
  });
  Row(out, "Time span", c);
  Each([](const ReportInput& in, const AccuracyStats&) {
    return std::to_string(in.digest.Messages()) + " (binary " +
           std::to_string(in.digest.Messages() - in.digest.NmeaSentences()) + ", NMEA " +
           std::to_string(in.digest.NmeaSentences()) + ")";
  });
  Row(out, "Messages", c);
  Each([](const ReportInput& in, const AccuracyStats&) { return LinkFaults(in.link); });
  Row(out, "Link faults", c);
  Each([](const ReportInput&, const AccuracyStats& a) {
    return std::to_string(a.epochs) + " (3-D fixes " + std::to_string(a.fix3d) + ")";
  });
  Row(out, "Epochs (MID 2)", c);
  Each([](const ReportInput&, const AccuracyStats& a) {
    return a.epochs > 0 ? Num(a.availabilityPct, 1) + " %" : std::string("-");
  });
  Row(out, "Availability (3-D fix)", c);
  Each([](const ReportInput& in, const AccuracyStats&) { return FirstFixText(in.digest); });
  Row(out, "First 3-D fix", c);
  Each([](const ReportInput& in, const AccuracyStats&) { return TtffText(in.digest); });
  Row(out, "TTFF events seen", c);
  Each([](const ReportInput&, const AccuracyStats& a) {
    // The reference is shown when it was given, or when at least one 3-D fix exists to average.
    if (!a.refGiven && a.fix3d == 0) return std::string("- (no 3-D fix)");
    return Num(a.ref.latDeg, 9) + ", " + Num(a.ref.lonDeg, 9) + ", " + Num(a.ref.h, 3) + " m (" +
           (a.refGiven ? "given" : "mean of the fixes") + ")";
  });
  Row(out, "Reference (lat, lon, height)", c);
  // Member pointers let each figure row read one field from every receiver's stats; a receiver
  // without a 3-D fix gets "-".
  const struct {
    const char* name;
    double AccuracyStats::*field;
  } figures[] = {{"CEP50", &AccuracyStats::cep50},
                 {"CEP95", &AccuracyStats::cep95},
                 {"2DRMS", &AccuracyStats::drms2},
                 {"V50", &AccuracyStats::v50},
                 {"V95", &AccuracyStats::v95}};
  for (const auto& f : figures) {
    c.clear();
    for (const AccuracyStats& a : acc) c.push_back(a.fix3d > 0 ? Metres(a.*f.field) : "-");
    Row(out, f.name, c, true);
  }
  Each([](const ReportInput&, const AccuracyStats& a) {
    if (a.fix3d == 0) return std::string("-");
    return Num(a.meanE, 3) + " / " + Num(a.meanN, 3) + " / " + Num(a.meanU, 3) + " m";
  });
  Row(out, "Mean offset E / N / U", c, true);
  out += "</tbody></table>\n";
}

// C/No per satellite, one small chart each; every recording a line of its own.
void CnoMultiples(std::string& out, const std::vector<const ReportInput*>& inputs,
                  const std::vector<std::size_t>& which, const TimeAxis& axis) {
  // The union of satellites over the chosen recordings. std::set yields ascending ids, so the
  // charts appear in PRN order.
  std::set<std::uint8_t> svids;
  for (std::size_t i : which)
    for (const auto& [sv, samples] : inputs[i]->digest.Cno()) svids.insert(sv);
  if (svids.empty()) {
    Note(out, "No tracker data (MID 4) in this recording.");
    return;
  }
  out += "<div class=\"multiples\">\n";
  for (const std::uint8_t sv : svids) {
    std::vector<PlotSeries> series;
    std::vector<double> times;
    for (std::size_t i : which) {
      const auto it = inputs[i]->digest.Cno().find(sv);
      if (it == inputs[i]->digest.Cno().end()) continue;
      PlotSeries s;
      // Style is the input index, so each recording keeps the same look on every chart.
      s.label = which.size() > 1 ? std::string(1, Letter(i)) : "C/No";
      s.style = static_cast<int>(i);
      for (const CnoSample& c : it->second) {
        if (!inputs[i]->digest.InTime(c.t)) continue;
        s.points.push_back({axis.X(c.t), c.cno});
        times.push_back(c.t);
      }
      series.push_back(std::move(s));
    }
    PlotSpec spec;
    spec.title = "C/No of satellite " + std::to_string(sv);
    spec.xLabel = axis.scale > 1 ? "Time [min]" : "Time [s]";
    spec.yLabel = "C/No [dB-Hz]";
    spec.width = 262;
    spec.height = 170;
    spec.xMin = 0;
    // The floor of 1e-3 keeps the axis from collapsing to zero width for a recording with a single
    // epoch.
    spec.xMax = std::max(axis.span, 1e-3);
    spec.yMin = 0;
    spec.yMax = 60;
    spec.legend = which.size() > 1;
    spec.markers = which.size() > 1;
    spec.maxPoints = 240;
    // Three median sample steps in axis units. For example, 1 s samples on a minutes axis give
    // 3/60 = 0.05.
    spec.gap = 3 * TypicalStep(times) / axis.scale;
    std::string svg;
    AppendLineChart(svg, spec, series);
    // The caption is built only from a number, so it is not escaped.
    out += "<figure>" + svg + "<figcaption>PRN " + std::to_string(sv) + "</figcaption></figure>\n";
  }
  out += "</div>\n";
}

// Sections run in a fixed order. Each return below ends the section early, closing its tag first.
void CaptureSection(std::string& out, const ReportInput& in, std::size_t index, bool several,
                    const std::vector<const ReportInput*>& inputs, const AccuracyStats& acc) {
  const CCaptureDigest& d = in.digest;
  out += "<section class=\"capture\">\n";
  Heading(out, "h2", several ? std::string(1, Letter(index)) + ": " + in.name : in.name);
  // Without epochs nothing is charted; the NMEA count only explains why.
  if (!d.HasEpochs()) {
    std::string why =
        "This recording holds no navigation or tracker epoch (MID 2 or MID 4); there is "
        "nothing to plot.";
    if (d.NmeaSentences() > 0)
      why += " Its " + std::to_string(d.NmeaSentences()) +
             " NMEA sentences are not charted: the charts are drawn from the receiver's binary "
             "messages.";
    Note(out, why);
    out += "</section>\n";
    return;
  }
  const TimeAxis axis = MakeTimeAxis(d.FirstTime(), d.LastTime());
  out += "<p class=\"meta\">Time axes start at the first epoch, GPS ";
  AppendEscaped(out, GpsTime(d.FirstTime()));
  out += ".</p>\n";

  std::vector<double> navTimes;
  for (const NavEpoch& e : d.Nav())
    if (d.InTime(e.t)) navTimes.push_back(e.t);
  const double navGap = 3 * TypicalStep(navTimes) / axis.scale;
  // Shared settings for the time charts; each chart copies the base and adjusts it.
  PlotSpec base;
  base.xLabel = axis.label;
  base.xMin = 0;
  base.xMax = std::max(axis.span, 1e-3);
  base.gap = navGap;

  Heading(out, "h3", "C/No per satellite");
  CnoMultiples(out, inputs, {index}, axis);

  Heading(out, "h3", "Satellites tracked and used");
  {
    PlotSeries tracked{"Tracked (MID 4)", {}, 0, true};
    std::vector<double> tt;
    for (const TrackerEpoch& e : d.Tracker()) {
      if (!d.InTime(e.t)) continue;
      tracked.points.push_back({axis.X(e.t), static_cast<double>(e.tracked)});
      tt.push_back(e.t);
    }
    PlotSeries used{"Used in the solution (MID 2)", {}, 1, true};
    for (const NavEpoch& e : d.Nav())
      if (d.InTime(e.t)) used.points.push_back({axis.X(e.t), static_cast<double>(e.used)});
    PlotSpec spec = base;
    spec.title = "Satellites tracked and used over time";
    spec.yLabel = "Satellites";
    spec.yMin = 0;
    spec.yMax = 12;
    // Uses the larger of the navigation and tracker gaps, since both series share one chart.
    spec.gap = std::max(navGap, 3 * TypicalStep(tt) / axis.scale);
    std::vector<PlotSeries> series;
    // Empty series are left out of the chart.
    if (!tracked.points.empty()) series.push_back(std::move(tracked));
    if (!used.points.empty()) series.push_back(std::move(used));
    std::string svg;
    AppendLineChart(svg, spec, series);
    Figure(out, svg, "");
  }

  // Without MID 2 epochs, every chart below has no data, so the section ends here.
  if (d.Nav().empty()) {
    Note(out,
         "No navigation solution (MID 2) in this recording: no HDOP, position, speed or "
         "navigation mode to show.");
    out += "</section>\n";
    return;
  }

  Heading(out, "h3", "HDOP");
  {
    PlotSeries hdop{"HDOP", {}, 0, false};
    // Only epochs with a fix and a positive HDOP are plotted.
    for (const NavEpoch& e : d.Nav())
      if (e.mode != NavMode::NoFix && e.hdop > 0 && d.InTime(e.t))
        hdop.points.push_back({axis.X(e.t), e.hdop});
    if (hdop.points.empty()) {
      Note(out, "No HDOP: the receiver gave none with a fix.");
    } else {
      PlotSpec spec = base;
      spec.title = "HDOP over time";
      spec.yLabel = "HDOP";
      spec.yMin = 0;
      spec.legend = false;
      spec.markers = false;
      std::string svg;
      AppendLineChart(svg, spec, {hdop});
      Figure(out, svg, "HDOP of the epochs with a fix.");
    }
  }

  Heading(out, "h3", "Horizontal scatter");
  if (acc.fix3d == 0) {
    Note(out, "No 3-D fix: no position to show.");
  } else {
    std::vector<Point> en;
    en.reserve(acc.offsets.size());
    for (const auto& o : acc.offsets) en.push_back({o.e, o.n});
    ScatterSpec spec;
    spec.title = "Horizontal offsets from the reference with the CEP50 and CEP95 circles";
    std::string svg;
    AppendScatter(svg, spec, en, acc.cep50, acc.cep95);
    Figure(out, svg,
           "East and north offsets of the " + std::to_string(acc.fix3d) +
               " 3-D fixes from the reference (" +
               (acc.refGiven ? "given" : "the mean of the fixes") +
               "); CEP50 dashed, CEP95 solid.");

    Heading(out, "h3", "Horizontal and vertical error");
    PlotSeries h{"Horizontal error", {}, 0, false}, v{"Vertical error", {}, 1, false};
    const auto& fixes = d.Receiver().Accuracy().Fixes();
    // Fixes and offsets are paired by index, and the loop stops at the shorter list.
    for (std::size_t i = 0; i < fixes.size() && i < acc.offsets.size(); ++i) {
      const double t = CCaptureDigest::GpsSeconds(fixes[i].week, fixes[i].tow);
      if (!d.InTime(t)) continue;
      const double x = axis.X(t);
      // Horizontal error is the hypotenuse of east and north, so e 3 and n 4 give 5 m. Vertical
      // error is the absolute up offset.
      h.points.push_back({x, std::hypot(acc.offsets[i].e, acc.offsets[i].n)});
      v.points.push_back({x, std::fabs(acc.offsets[i].u)});
    }
    PlotSpec spec2 = base;
    spec2.title = "Horizontal and vertical error over time";
    spec2.yLabel = "Error [m]";
    spec2.yMin = 0;
    std::string svg2;
    AppendLineChart(svg2, spec2, {h, v});
    Figure(out, svg2, "Errors of the 3-D fixes against the reference.");
  }

  Heading(out, "h3", "Speed over ground");
  {
    PlotSeries speed{"Speed", {}, 0, false};
    // A negative speed marks an epoch without one.
    for (const NavEpoch& e : d.Nav())
      if (e.speed >= 0 && d.InTime(e.t)) speed.points.push_back({axis.X(e.t), e.speed});
    if (speed.points.empty()) {
      Note(out, "No fix: no speed to show.");
    } else {
      PlotSpec spec = base;
      spec.title = "Speed over ground over time";
      spec.yLabel = "Speed [m/s]";
      spec.yMin = 0;
      spec.legend = false;
      spec.markers = false;
      std::string svg;
      AppendLineChart(svg, spec, {speed});
      Figure(out, svg, "Horizontal speed from the velocity of MID 2, epochs with a fix.");
    }
  }

  Heading(out, "h3", "Navigation mode");
  {
    std::vector<TimelineRow> rows;
    // Rows run from the highest mode down, and each sample's y is kNavModeCount-1-mode, so y
    // equals the row index of its mode. With five modes, mode 4 lands on row 0.
    for (int m = kNavModeCount - 1; m >= 0; --m)
      rows.push_back({NavModeName(static_cast<NavMode>(m)), kModeFill[m]});
    std::vector<Point> samples;
    for (const NavEpoch& e : d.Nav())
      if (d.InTime(e.t))
        samples.push_back(
            {axis.X(e.t), static_cast<double>(kNavModeCount - 1 - static_cast<int>(e.mode))});
    std::string svg;
    AppendTimeline(svg, "Navigation mode over time", axis.label, rows, samples, 0,
                   std::max(axis.span, 1e-3), navGap);
    Figure(out, svg, "The navigation type of every MID 2 epoch.");
  }
  out += "</section>\n";
}

void ComparisonSection(std::string& out, const std::vector<const ReportInput*>& inputs,
                       const Comparison& c) {
  // Per-receiver arrays in the comparison are indexed like inputs.
  const std::size_t n = inputs.size();
  out += "<section class=\"comparison\">\n";
  Heading(out, "h2", "Comparison");
  out += "<p>Over the " + std::to_string(c.commonEpochs) +
         " GPS times at which every receiver sent a MID 2.</p>\n";
  out +=
      "<table><thead><tr><th>Receiver</th><th class=\"num\">Satellites used (mean)</th>"
      "<th class=\"num\">Satellites tracked (mean)</th><th class=\"num\">Distance to A, "
      "median</th><th class=\"num\">Distance to A, 95 %</th><th class=\"num\">Epochs with "
      "both fixed</th></tr></thead><tbody>\n";
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<std::string> cells = {Num(c.meanUsed[i], 2), Num(c.meanTracked[i], 2)};
    const zelvo::eval::PairDistance* d = nullptr;
    // The distance entry is found by receiver index. A receiver without an entry gets three
    // dashes.
    for (const auto& pd : c.distances)
      if (pd.receiver == i) d = &pd;
    if (d != nullptr) {
      cells.push_back(Metres(d->median));
      cells.push_back(Metres(d->p95));
      cells.push_back(std::to_string(d->epochs));
    } else {
      cells.insert(cells.end(), {"-", "-", "-"});
    }
    Row(out, (std::string(1, Letter(i)) + ": " + inputs[i]->name).c_str(), cells, true);
  }
  out += "</tbody></table>\n";

  Heading(out, "h3", "Mean C/No per satellite over the common times");
  if (c.satellites.empty()) {
    Note(out, "No satellite tracked at the common times.");
  } else {
    std::vector<PlotSeries> series(n);
    for (std::size_t i = 0; i < n; ++i) {
      series[i].label = std::string(1, Letter(i));
      series[i].style = static_cast<int>(i);
      series[i].markersOnly = true;
    }
    for (const auto& sv : c.satellites)
      for (std::size_t i = 0; i < n; ++i)
        if (sv.meanCno[i]) {
          // Side by side, so that equal values do not hide one another.
          const double shift = (static_cast<double>(i) - (static_cast<double>(n) - 1) / 2) * 0.3;
          series[i].points.push_back({sv.svid + shift, *sv.meanCno[i]});
        }
    PlotSpec spec;
    spec.title = "Mean C/No per satellite and receiver";
    spec.xLabel = "Satellite (PRN)";
    spec.integerX = true;
    spec.yLabel = "Mean C/No [dB-Hz]";
    spec.markers = false;
    std::string svg;
    AppendLineChart(svg, spec, series);
    Figure(out, svg, "");
    out += "<table><thead><tr><th class=\"num\">PRN</th>";
    for (std::size_t i = 0; i < n; ++i)
      out += std::string("<th class=\"num\">") + Letter(i) + " [dB-Hz]</th>";
    // Difference columns exist only for B onward, against A.
    for (std::size_t i = 1; i < n; ++i)
      out += std::string("<th class=\"num\">") + Letter(i) + " - A [dB]</th>";
    out += "</tr></thead><tbody>\n";
    for (const auto& sv : c.satellites) {
      std::vector<std::string> cells;
      for (std::size_t i = 0; i < n; ++i)
        cells.push_back(sv.meanCno[i] ? Num(*sv.meanCno[i], 1) : "-");
      for (std::size_t i = 1; i < n; ++i) {
        const auto& dv = sv.diffToFirst[i];
        // Positive differences get an explicit "+" sign.
        cells.push_back(dv ? (*dv > 0 ? "+" : "") + Num(*dv, 1) : "-");
      }
      Row(out, std::to_string(sv.svid).c_str(), cells, true);
    }
    out += "</tbody></table>\n";
  }

  Heading(out, "h3", "C/No per satellite, receivers together");
  // The common span covers the recordings with epochs. first stays infinite when none has any,
  // which leads to the note below.
  double first = std::numeric_limits<double>::infinity(), last = -first;
  std::vector<std::size_t> all;
  for (std::size_t i = 0; i < n; ++i) {
    all.push_back(i);
    if (!inputs[i]->digest.HasEpochs()) continue;
    first = std::min(first, inputs[i]->digest.FirstTime());
    last = std::max(last, inputs[i]->digest.LastTime());
  }
  if (std::isfinite(first)) {
    const TimeAxis axis = MakeTimeAxis(first, last);
    out += "<p class=\"meta\">Time axes start at GPS ";
    AppendEscaped(out, GpsTime(first));
    out += ".</p>\n";
    // All recordings are passed; those without tracker data add no satellites.
    CnoMultiples(out, inputs, all, axis);
  } else {
    Note(out, "No tracker data (MID 4) in these recordings.");
  }
  out += "</section>\n";
}

}  // namespace

std::string BuildHtmlReport(const std::vector<const ReportInput*>& inputs,
                            const ReportOptions& options) {
  const std::string title = options.title.empty() ? "Receiver test report" : options.title;
  std::vector<const zelvo::eval::CReceiverLog*> receivers;
  for (const ReportInput* in : inputs) receivers.push_back(&in->digest.Receiver());
  // Compared once. c.accuracy is indexed like inputs and feeds both the summary and each section.
  const Comparison c = zelvo::eval::Compare(receivers, options.ref);

  std::string out;
  // Reserves capacity only, to avoid repeated growth of the page.
  out.reserve(256 * 1024);
  out +=
      "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
      "<meta charset=\"utf-8\"/>\n<meta name=\"viewport\" content=\"width=device-width\"/>\n"
      "<title>";
  AppendEscaped(out, title);
  out += "</title>\n<style>";
  out += kCss;
  out += "</style>\n</head>\n<body>\n";
  Heading(out, "h1", title);
  out += "<p class=\"meta\">";
  AppendEscaped(out, std::string(inputs.size() == 1 ? "Recording: " : "Recordings: "));
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (i > 0) out += ", ";
    if (inputs.size() > 1) out += std::string(1, Letter(i)) + ": ";
    AppendEscaped(out, inputs[i]->name);
  }
  out += ".";
  // The reference sentence states either the given point or that each receiver is judged against
  // its own mean fix.
  if (options.ref)
    out += " Reference " + Num(options.ref->latDeg, 9) + ", " + Num(options.ref->lonDeg, 9) + ", " +
           Num(options.ref->h, 3) + " m above the WGS-84 ellipsoid.";
  else
    out += " Reference: the mean of each receiver's 3-D fixes.";
  out += "</p>\n";

  Heading(out, "h2", "Summary");
  SummaryTable(out, inputs, c.accuracy);
  out +=
      "<p class=\"note\">Epochs are MID 2 navigation solutions; a 3-D fix is navigation type 4 "
      "or 6. CEP50 and CEP95 are the 50th and 95th percentiles (nearest rank) of the horizontal "
      "error, 2DRMS twice the root mean square horizontal error, V50 and V95 those of the "
      "vertical error. A TTFF event is an initialisation the receiver acknowledged, timed from "
      "the last epoch before it to the next 3-D fix.</p>\n";

  // The comparison appears only for two or more inputs and comes before the per-recording
  // sections.
  if (inputs.size() > 1) ComparisonSection(out, inputs, c);
  for (std::size_t i = 0; i < inputs.size(); ++i)
    CaptureSection(out, *inputs[i], i, inputs.size() > 1, inputs, c.accuracy[i]);

  out += "<p class=\"meta\">";
  // Produces "Made." when neither generator nor created is set.
  std::string foot = "Made";
  if (!options.generator.empty()) foot += " by " + options.generator;
  if (!options.created.empty()) foot += " on " + options.created;
  AppendEscaped(out, foot + ".");
  out += "</p>\n</body>\n</html>\n";
  return out;
}

}  // namespace zelvo::report
