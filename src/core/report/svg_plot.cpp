/*
 * Writes the report's charts as inline SVG text appended to a caller's string: AppendLineChart for
 * series of values over x, AppendScatter for east/north offsets around a reference with CEP
 * circles, and AppendTimeline for labelled rows of marked spans. Each opens an svg element through
 * OpenSvg, draws grid, tick labels, frame and data, then closes the element, so several charts can
 * follow one another in one string. Num formats every coordinate and number, AppendEscaped makes
 * every text valid XML character data, and NiceRange with NiceStep turn data bounds into axis
 * ranges and tick steps. Series styles come from a fixed table picked by index.
 */
#include "report/svg_plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace zelvo::report {

namespace {

// Colours that differ in lightness as well as hue, each with its own dash
// pattern and marker.
struct LineStyle {
  const char* colour;
  const char* dash;  // "" solid
  int marker;        // 0 circle, 1 square, 2 triangle, 3 diamond, 4 cross, 5 plus
};
// Six styles; Style wraps indices around, so a seventh series reuses the first style.
constexpr LineStyle kStyles[] = {
    {"#1f4e9c", "", 0},         {"#d9541a", "7 4", 1},     {"#2a8a3e", "2 3", 2},
    {"#7a2a8c", "10 3 2 3", 3}, {"#b8860b", "4 2 1 2", 4}, {"#555555", "12 4", 5},
};
constexpr int kStyleCount = static_cast<int>(sizeof kStyles / sizeof kStyles[0]);

const LineStyle& Style(int i) {
  // The double modulo keeps negative indices in range: -1 gives ((-1 % 6) + 6) % 6 = 5.
  return kStyles[((i % kStyleCount) + kStyleCount) % kStyleCount];
}

// Path coordinates are written to tenths of a pixel.
void Add(std::string& out, double v) {
  out += Num(v, 1);
}

// A marker centred at x, y as a path.
void AppendMarker(std::string& out, const LineStyle& s, double x, double y) {
  // Every shape fits a 7 by 7 px box around the point.
  const double r = 3.5;
  out += "<path d=\"";
  switch (s.marker) {
    case 0:  // circle as two arcs
      out += "M" + Num(x - r, 1) + " " + Num(y, 1) + "a" + Num(r, 1) + " " + Num(r, 1) + " 0 1 0 " +
             Num(2 * r, 1) + " 0a" + Num(r, 1) + " " + Num(r, 1) + " 0 1 0 " + Num(-2 * r, 1) +
             " 0z";
      break;
    case 1:
      out += "M" + Num(x - r, 1) + " " + Num(y - r, 1) + "h" + Num(2 * r, 1) + "v" + Num(2 * r, 1) +
             "h" + Num(-2 * r, 1) + "z";
      break;
    case 2:
      out += "M" + Num(x, 1) + " " + Num(y - r, 1) + "L" + Num(x + r, 1) + " " + Num(y + r, 1) +
             "L" + Num(x - r, 1) + " " + Num(y + r, 1) + "z";
      break;
    case 3:
      out += "M" + Num(x, 1) + " " + Num(y - r, 1) + "L" + Num(x + r, 1) + " " + Num(y, 1) + "L" +
             Num(x, 1) + " " + Num(y + r, 1) + "L" + Num(x - r, 1) + " " + Num(y, 1) + "z";
      break;
    case 4:
      out += "M" + Num(x - r, 1) + " " + Num(y - r, 1) + "L" + Num(x + r, 1) + " " + Num(y + r, 1) +
             "M" + Num(x - r, 1) + " " + Num(y + r, 1) + "L" + Num(x + r, 1) + " " + Num(y - r, 1);
      break;
    default:
      out += "M" + Num(x - r, 1) + " " + Num(y, 1) + "h" + Num(2 * r, 1) + "M" + Num(x, 1) + " " +
             Num(y - r, 1) + "v" + Num(2 * r, 1);
      break;
  }
  // The cross and the plus (4 and 5) are strokes only and take no fill; the other shapes are
  // filled white, so the line drawn before them does not show through.
  const bool open = s.marker >= 4;
  out += "\" fill=\"";
  out += open ? "none" : "#ffffff";
  out += "\" stroke=\"";
  out += s.colour;
  out += "\" stroke-width=\"1.5\"/>";
}

// A step of 1, 2, 2.5 or 5 times a power of ten; whole numbers only (1, 2,
// 5, 10, ...) when integer is set.
double NiceStep(double range, int ticks, bool integer = false) {
  // Non-positive, NaN or infinite ranges get a step of 1. Range 11 over 5 ticks gives raw 2.2,
  // magnitude 1 and f 2.2, so 2.5; with integer set the quarter is barred below magnitude 10 and
  // the step becomes 5, while at magnitude 10 or more 25 is still whole.
  if (!(range > 0) || !std::isfinite(range)) return 1;
  const double raw = range / std::max(1, ticks);
  // Integer axes never step below 1.
  if (integer && raw <= 1) return 1;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / mag;
  const bool quarter = !(integer && mag < 10);
  const double nice = f <= 1 ? 1 : f <= 2 ? 2 : quarter && f <= 2.5 ? 2.5 : f <= 5 ? 5 : 10;
  return nice * mag;
}

int DecimalsOf(double step) {
  // Steps of 1 or more need 0 decimals when whole, else 1 (2.5 gives 1). Below 1 the count is the
  // places that reach the step's leading digit, plus one when a digit remains: 0.25 gives
  // ceil(0.60) = 1, and 0.25 × 10 = 2.5 still has a fraction, so 2. The 1e-9 absorbs rounding in
  // the logarithm at exact powers of ten, and the count is capped at 6.
  if (step >= 1) return std::fmod(step, 1.0) == 0 ? 0 : 1;
  return std::min(
      6,
      static_cast<int>(std::ceil(-std::log10(step) - 1e-9)) +
          (std::fmod(step * std::pow(10.0, std::ceil(-std::log10(step) - 1e-9)), 1.0) > 1e-6 ? 1
                                                                                             : 0));
}

struct Range {
  double lo, hi, step;
};

// Bounds widened to whole steps; a zero range gets a width of its own.
Range NiceRange(double lo, double hi, int ticks, bool fixedLo, bool fixedHi, bool integer = false) {
  // Non-finite bounds, as when no series has a point and nothing is fixed, fall back to 0..1.
  if (!std::isfinite(lo) || !std::isfinite(hi)) lo = 0, hi = 1;
  // An empty or inverted range is padded by a tenth of |lo|, or by 1 at zero: lo = hi = 50 becomes
  // 45..55, while a fixed lower bound stays and only hi moves, to lo + 2 × pad.
  if (hi <= lo) {
    const double pad = std::fabs(lo) > 0 ? std::fabs(lo) * 0.1 : 1.0;
    if (!fixedLo) lo -= pad;
    hi = lo + 2 * pad;
  }
  const double step = NiceStep(hi - lo, ticks, integer);
  // The 1e-9 keeps a bound that already lies on a step from moving a whole step out through
  // rounding, e.g. 30 with step 10 stays 30; fixed bounds are kept as given even off a step.
  if (!fixedLo) lo = std::floor(lo / step + 1e-9) * step;
  if (!fixedHi) hi = std::ceil(hi / step - 1e-9) * step;
  // Keeps a width when fixed bounds still leave none.
  if (hi <= lo) hi = lo + step;
  return {lo, hi, step};
}

void Text(std::string& out, double x, double y, std::string_view text, const char* anchor,
          const char* extra = "") {
  // x, y is the baseline point and anchor aligns the text to it; extra goes in unescaped as
  // attributes, so it must already be well-formed, while the text itself is escaped.
  out += "<text x=\"" + Num(x, 1) + "\" y=\"" + Num(y, 1) + "\" text-anchor=\"" + anchor + "\"";
  out += extra;
  out += ">";
  AppendEscaped(out, text);
  out += "</text>";
}

void OpenSvg(std::string& out, int width, int height, const std::string& title) {
  // Width and height equal the viewBox, so one user unit is one pixel; the title element gives the
  // chart's accessible name.
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" width=\"" +
         std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
         std::to_string(width) + " " + std::to_string(height) +
         "\" role=\"img\" font-family=\"sans-serif\" font-size=\"12\"><title>";
  AppendEscaped(out, title);
  out += "</title>";
}

}  // namespace

std::string Num(double v, int decimals) {
  if (!std::isfinite(v)) return "-";
  // Rounding first means to_chars prints the value already at that precision; -0.04 at one decimal
  // rounds to -0, which is reset to 0 so it prints "0.0". Negative decimals round to tens and more
  // with no fraction; NaN, infinities and values too long for the 64-byte buffer print "-".
  const double scale = std::pow(10.0, decimals);
  double r = std::round(v * scale) / scale;
  if (r == 0) r = 0;  // no "-0"
  char text[64];
  const auto res =
      std::to_chars(text, text + sizeof text, r, std::chars_format::fixed, std::max(0, decimals));
  if (res.ec != std::errc()) return "-";
  return std::string(text, res.ptr);
}

void AppendEscaped(std::string& out, std::string_view text) {
  // Output stays well-formed XML text: the five markup characters become entities, control
  // characters other than tab and newline (and DEL) become '?', and non-ASCII bytes pass only as
  // complete shortest-form UTF-8 sequences of valid code points.
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      switch (c) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        case '\'':
          out += "&#39;";
          break;
        default:
          out += (c < 0x20 && c != '\t' && c != '\n') || c == 0x7F ? '?' : static_cast<char>(c);
      }
      ++i;
      continue;
    }
    // A whole UTF-8 sequence is kept; anything else becomes "?".
    const int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    // Lead bytes C0 and C1 could only start overlong forms and those above F4 go beyond U+10FFFF,
    // so they fail; a stray continuation byte has length 0 and fails too.
    bool good = len > 0 && i + static_cast<std::size_t>(len) <= n && c >= 0xC2 && c <= 0xF4;
    for (int k = 1; good && k < len; ++k)
      good = (p[i + static_cast<std::size_t>(k)] & 0xC0) == 0x80;
    if (good && len == 3) {
      const unsigned cp = ((c & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
      // Rejects overlong 3-byte forms, UTF-16 surrogates and the noncharacters U+FFFE and U+FFFF,
      // none of which XML allows.
      good = cp >= 0x800 && !(cp >= 0xD800 && cp <= 0xDFFF) && cp != 0xFFFE && cp != 0xFFFF;
    }
    if (good && len == 4) {
      const unsigned cp = ((c & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) |
                          ((p[i + 2] & 0x3Fu) << 6) | (p[i + 3] & 0x3Fu);
      // Rejects overlong 4-byte forms and, since an F4 lead can still exceed it, anything past
      // U+10FFFF.
      good = cp >= 0x10000 && cp <= 0x10FFFF;
    }
    if (good) {
      out.append(text.data() + i, static_cast<std::size_t>(len));
      i += static_cast<std::size_t>(len);
    } else {
      // A bad sequence moves on by one byte, so each of its continuation bytes then becomes a '?'
      // of its own.
      out += '?';
      ++i;
    }
  }
}

std::string Escaped(std::string_view text) {
  std::string out;
  AppendEscaped(out, text);
  return out;
}

std::vector<Point> Decimate(const std::vector<Point>& points, std::size_t maxPoints) {
  // Thins a series for a line path while keeping its peaks: the points are cut by index into
  // maxPoints / 3 buckets, each keeping its first, lowest and highest point in index order, so x
  // stays increasing when the input is. 10 000 points with maxPoints 600 give 200 buckets of 50
  // and at most 600 points plus the last; the floor of 4 keeps at least one bucket.
  maxPoints = std::max<std::size_t>(maxPoints, 4);
  if (points.size() <= maxPoints) return points;
  std::vector<Point> out;
  out.reserve(maxPoints + 3);
  const std::size_t buckets = maxPoints / 3;
  const std::size_t n = points.size();
  for (std::size_t b = 0; b < buckets; ++b) {
    const std::size_t from = b * n / buckets, to = (b + 1) * n / buckets;
    if (from >= to) continue;
    std::size_t lo = from, hi = from;
    for (std::size_t i = from; i < to; ++i) {
      if (points[i].y < points[lo].y) lo = i;
      if (points[i].y > points[hi].y) hi = i;
    }
    std::size_t keep[3] = {from, std::min(lo, hi), std::max(lo, hi)};
    // Only adjacent equal indices are dropped, which is enough because the three are in index
    // order; a flat bucket contributes one point.
    for (int k = 0; k < 3; ++k)
      if (k == 0 || keep[k] != keep[k - 1]) out.push_back(points[keep[k]]);
  }
  // The last input point usually lies inside the last bucket rather than at its start, so it is
  // appended to make the line reach the end.
  if (out.back().x != points.back().x) out.push_back(points.back());
  return out;
}

void AppendLineChart(std::string& out, const PlotSpec& spec, const std::vector<PlotSeries>& given) {
  // A value that is not a number has no place on a chart.
  std::vector<PlotSeries> series = given;
  for (PlotSeries& s : series)
    std::erase_if(s.points,
                  [](const Point& p) { return !std::isfinite(p.x) || !std::isfinite(p.y); });
  // With no finite point left the bounds stay infinite and NiceRange turns them into 0..1.
  double xLo = std::numeric_limits<double>::infinity(), xHi = -xLo, yLo = xLo, yHi = -xLo;
  for (const PlotSeries& s : series)
    for (const Point& p : s.points) {
      xLo = std::min(xLo, p.x);
      xHi = std::max(xHi, p.x);
      yLo = std::min(yLo, p.y);
      yHi = std::max(yHi, p.y);
    }
  if (spec.xMin) xLo = *spec.xMin;
  if (spec.xMax) xHi = *spec.xMax;
  if (spec.yMin) yLo = *spec.yMin;
  // With yMin also given the top is at least yMin; without it the data maximum wins when higher,
  // so a given yMax only raises the top, and NiceRange keeps that top as fixed.
  if (spec.yMax) yHi = std::max(*spec.yMax, spec.yMin ? *spec.yMin : yHi);
  // Tick counts follow the chart size: 900 by 300 px gives (900 − 80) / 75 = 10 x ticks and (300 −
  // 70) / 40 = 5 y ticks.
  const int xTicks = std::max(2, (spec.width - 80) / 75);
  const int yTicks = std::max(3, (spec.height - 70) / 40);
  const Range xr =
      NiceRange(xLo, xHi, xTicks, spec.xMin.has_value(), spec.xMax.has_value(), spec.integerX);
  const Range yr = NiceRange(yLo, yHi, yTicks, spec.yMin.has_value(), spec.yMax.has_value());

  const bool legend = spec.legend && !series.empty();
  // 62 px on the left hold tick labels and the rotated y label, 42 px below hold the x labels, and
  // the top grows to 30 px when a legend row sits there.
  const double left = 62, right = spec.width - 18.0;
  const double top = legend ? 30 : 12, bottom = spec.height - 42.0;
  // X is not clamped, so points beyond a fixed x range land outside the frame; Y clamps, so values
  // beyond the y range are drawn on the frame's edge.
  const auto X = [&](double x) { return left + (x - xr.lo) / (xr.hi - xr.lo) * (right - left); };
  const auto Y = [&](double y) {
    const double c = std::clamp(y, yr.lo, yr.hi);
    return bottom - (c - yr.lo) / (yr.hi - yr.lo) * (bottom - top);
  };

  OpenSvg(out, spec.width, spec.height, spec.title);
  // Grid and tick labels.
  out += "<g stroke=\"#d0d0d0\" stroke-width=\"1\">";
  const int xd = DecimalsOf(xr.step), yd = DecimalsOf(yr.step);
  // The tolerance of a millionth of a step keeps the tick at hi despite rounding in the repeated
  // sums.
  for (double v = xr.lo; v <= xr.hi + xr.step * 1e-6; v += xr.step) {
    out += "<line x1=\"" + Num(X(v), 1) + "\" y1=\"" + Num(top, 1) + "\" x2=\"" + Num(X(v), 1) +
           "\" y2=\"" + Num(bottom, 1) + "\"/>";
  }
  for (double v = yr.lo; v <= yr.hi + yr.step * 1e-6; v += yr.step) {
    out += "<line x1=\"" + Num(left, 1) + "\" y1=\"" + Num(Y(v), 1) + "\" x2=\"" + Num(right, 1) +
           "\" y2=\"" + Num(Y(v), 1) + "\"/>";
  }
  out += "</g><g fill=\"#000000\">";
  for (double v = xr.lo; v <= xr.hi + xr.step * 1e-6; v += xr.step)
    Text(out, X(v), bottom + 15, Num(v, xd), "middle");
  for (double v = yr.lo; v <= yr.hi + yr.step * 1e-6; v += yr.step)
    Text(out, left - 6, Y(v) + 4, Num(v, yd), "end");
  Text(out, (left + right) / 2, spec.height - 8.0, spec.xLabel, "middle");
  const double ly = (top + bottom) / 2;
  // The y label is rotated by −90° about its own anchor, so it reads from bottom to top.
  Text(out, 14, ly, spec.yLabel, "middle",
       (" transform=\"rotate(-90 14 " + Num(ly, 1) + ")\"").c_str());
  out += "</g>";
  out += "<rect x=\"" + Num(left, 1) + "\" y=\"" + Num(top, 1) + "\" width=\"" +
         Num(right - left, 1) + "\" height=\"" + Num(bottom - top, 1) +
         "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\"/>";

  // The series.
  for (const PlotSeries& s : series) {
    if (s.points.empty()) continue;
    const LineStyle& st = Style(s.style);
    if (s.markersOnly) {
      // Marker-only series are drawn in full, without decimation.
      for (const Point& p : s.points) AppendMarker(out, st, X(p.x), Y(p.y));
      continue;
    }
    const std::vector<Point> pts = Decimate(s.points, spec.maxPoints);
    out += "<path fill=\"none\" stroke=\"";
    out += st.colour;
    out += "\" stroke-width=\"1.6\" stroke-linejoin=\"round\"";
    if (*st.dash != '\0') {
      out += " stroke-dasharray=\"";
      out += st.dash;
      out += "\"";
    }
    out += " d=\"";
    for (std::size_t i = 0; i < pts.size(); ++i) {
      // A new subpath starts at the first point and after any x jump wider than spec.gap; a gap of
      // 0 or less joins everything.
      const bool gap = i == 0 || (spec.gap > 0 && pts[i].x - pts[i - 1].x > spec.gap);
      // Step series go across at the old value to the new x and then up or down to the new value,
      // so each value holds until the next sample.
      if (!gap && s.step) {
        out += "H";
        Add(out, X(pts[i].x));
        out += "V";
        Add(out, Y(pts[i].y));
        continue;
      }
      out += gap ? "M" : "L";
      Add(out, X(pts[i].x));
      out += " ";
      Add(out, Y(pts[i].y));
      // A lone point still shows.
      if (gap && (i + 1 == pts.size() || (spec.gap > 0 && pts[i + 1].x - pts[i].x > spec.gap)))
        out += "h0.5";
    }
    out += "\"/>";
    if (spec.markers) {
      // A few markers, spread along the line and shifted per style so that
      // lines lying on top of one another still show theirs.
      const int count = 8;
      for (int k = 0; k < count; ++k) {
        // Eight markers at fractions (k + 0.2 + 0.1 × style) / 8 of the x range: style 0 puts them
        // at 0.025, 0.15, …, style 3 at 0.0625, 0.1875, ….
        const double fx = (k + 0.2 + 0.1 * (s.style % kStyleCount)) / count;
        const double x = xr.lo + fx * (xr.hi - xr.lo);
        // lower_bound needs pts in increasing x; it finds the first point at or after x.
        const auto it = std::lower_bound(pts.begin(), pts.end(), x,
                                         [](const Point& p, double v) { return p.x < v; });
        if (it == pts.end()) continue;
        // No marker is drawn when that point lies more than an eighth of the plot width further
        // on, as inside a gap.
        if (X(it->x) - X(x) > (right - left) / count) continue;
        AppendMarker(out, st, X(it->x), Y(it->y));
      }
    }
  }

  // Legend: a sample of each line with its marker, in a row above the plot.
  if (legend) {
    double x = left;
    for (const PlotSeries& s : series) {
      const LineStyle& st = Style(s.style);
      if (!s.markersOnly) {
        out += "<path d=\"M" + Num(x, 1) + " 15h28\" stroke=\"" + st.colour +
               "\" stroke-width=\"1.6\" fill=\"none\"";
        if (*st.dash != '\0') out += std::string(" stroke-dasharray=\"") + st.dash + "\"";
        out += "/>";
      }
      if (spec.markers || s.markersOnly) AppendMarker(out, st, x + 14, 15);
      Text(out, x + 34, 19, s.label, "start");
      // Entries are spaced by a 34 px sample, an estimate of 7 px per byte of label and 22 px of
      // space; the row does not wrap.
      x += 34 + 7.0 * static_cast<double>(s.label.size()) + 22;
    }
  }
  out += "</svg>";
}

// Plots east/north offsets in metres around the reference at 0, 0 on a square plot whose
// half-width r covers the farthest offset on either axis and the CEP95 radius.
void AppendScatter(std::string& out, const ScatterSpec& spec, const std::vector<Point>& en,
                   double cep50, double cep95) {
  std::vector<Point> pts;
  pts.reserve(en.size());
  for (const Point& p : en)
    if (std::isfinite(p.x) && std::isfinite(p.y)) pts.push_back(p);
  double r = 0;
  for (const Point& p : pts) r = std::max({r, std::fabs(p.x), std::fabs(p.y)});
  if (std::isfinite(cep95)) r = std::max(r, cep95);
  if (!(r > 0)) r = 1;
  // r gets a 5 % margin and is rounded up to a whole step: a farthest offset of 3.2 m gives 3.36,
  // NiceStep(6.72, 8) = 1, so r = 4 and both axes run from −4 to 4.
  const double step = NiceStep(2 * r * 1.05, 8);
  r = std::ceil(r * 1.05 / step) * step;
  const double size = spec.size, left = 62, top = 30, plot = size - left - 16;
  const double height = top + plot + 44;
  const auto X = [&](double e) { return left + (e + r) / (2 * r) * plot; };
  const auto Y = [&](double n) { return top + (r - n) / (2 * r) * plot; };
  // Pixels per metre, used for the circle radii.
  const double scale = plot / (2 * r);

  OpenSvg(out, static_cast<int>(size), static_cast<int>(height), spec.title);
  out += "<g stroke=\"#d0d0d0\" stroke-width=\"1\">";
  for (double v = -r; v <= r + step * 1e-6; v += step) {
    out += "<line x1=\"" + Num(X(v), 1) + "\" y1=\"" + Num(top, 1) + "\" x2=\"" + Num(X(v), 1) +
           "\" y2=\"" + Num(top + plot, 1) + "\"/>";
    out += "<line x1=\"" + Num(left, 1) + "\" y1=\"" + Num(Y(v), 1) + "\" x2=\"" +
           Num(left + plot, 1) + "\" y2=\"" + Num(Y(v), 1) + "\"/>";
  }
  out += "</g><g fill=\"#000000\">";
  const int d = DecimalsOf(step);
  for (double v = -r; v <= r + step * 1e-6; v += step) {
    Text(out, X(v), top + plot + 15, Num(v, d), "middle");
    Text(out, left - 6, Y(v) + 4, Num(v, d), "end");
  }
  Text(out, left + plot / 2, height - 8, "East offset [m]", "middle");
  const double ly = top + plot / 2;
  Text(out, 14, ly, "North offset [m]", "middle",
       (" transform=\"rotate(-90 14 " + Num(ly, 1) + ")\"").c_str());
  out += "</g>";
  out += "<rect x=\"" + Num(left, 1) + "\" y=\"" + Num(top, 1) + "\" width=\"" + Num(plot, 1) +
         "\" height=\"" + Num(plot, 1) + "\" fill=\"none\" stroke=\"#000000\"/>";

  // The fixes as dots: one path of zero-length strokes with round caps.
  if (pts.size() > spec.maxPoints) {
    std::vector<Point> thin;
    thin.reserve(spec.maxPoints);
    for (std::size_t k = 0; k < spec.maxPoints; ++k)
      thin.push_back(pts[k * pts.size() / spec.maxPoints]);
    pts.swap(thin);
  }
  if (!pts.empty()) {
    out +=
        "<path fill=\"none\" stroke=\"#1f4e9c\" stroke-opacity=\"0.6\" stroke-width=\"3.2\" "
        "stroke-linecap=\"round\" d=\"";
    for (const Point& p : pts) {
      out += "M";
      Add(out, X(p.x));
      out += " ";
      Add(out, Y(p.y));
      // A tiny h0.01 with round caps draws a dot as wide as the 3.2 px stroke.
      out += "h0.01";
    }
    out += "\"/>";
  }
  // The reference.
  out += "<path d=\"M" + Num(X(0) - 7, 1) + " " + Num(Y(0), 1) + "h14M" + Num(X(0), 1) + " " +
         Num(Y(0) - 7, 1) + "v14\" stroke=\"#000000\" stroke-width=\"1.5\"/>";
  // The circles, named in a legend row above the plot.
  const struct {
    double radius;
    const char* name;
    const char* dash;
    const char* colour;
  } circles[] = {{cep50, "CEP50", "6 4", "#d9541a"}, {cep95, "CEP95", "", "#000000"}};
  // The legend row names the fix dots first, then only the circles that are drawn.
  double lx = left;
  out += "<path d=\"M" + Num(lx + 6, 1) +
         " 15h0.01\" stroke=\"#1f4e9c\" stroke-width=\"3.2\" "
         "stroke-linecap=\"round\"/>";
  Text(out, lx + 14, 19, "3-D fix", "start");
  lx += 80;
  for (const auto& c : circles) {
    // A non-finite or non-positive radius gets neither a circle nor a legend entry.
    if (!std::isfinite(c.radius) || !(c.radius > 0)) continue;
    out += "<circle cx=\"" + Num(X(0), 1) + "\" cy=\"" + Num(Y(0), 1) + "\" r=\"" +
           Num(c.radius * scale, 1) + "\" fill=\"none\" stroke=\"" + c.colour +
           "\" stroke-width=\"2\"";
    const std::string dash =
        *c.dash != '\0' ? std::string(" stroke-dasharray=\"") + c.dash + "\"" : "";
    out += dash + "/>";
    out += "<path d=\"M" + Num(lx, 1) + " 15h28\" fill=\"none\" stroke=\"" + c.colour +
           "\" stroke-width=\"2\"" + dash + "/>";
    // The radius is shown with 2 decimals, e.g. "CEP50 1.23 m".
    const std::string label = std::string(c.name) + " " + Num(c.radius, 2) + " m";
    Text(out, lx + 34, 19, label, "start");
    lx += 34 + 7.0 * static_cast<double>(label.size()) + 22;
  }
  out += "</svg>";
}

// Draws labelled rows across a fixed 900 px width; each sample holds a row index in y and marks
// that row from its x until the next sample's x or x + gap, whichever comes first, so samples must
// be in x order. xMin and xMax are passed as fixed axis bounds.
void AppendTimeline(std::string& out, const std::string& title, const std::string& xLabel,
                    const std::vector<TimelineRow>& rows, const std::vector<Point>& samples,
                    double xMin, double xMax, double gap) {
  const int width = 900, rowH = 22;
  const double left = 120, right = width - 18.0, top = 10;
  const double bottom = top + rowH * static_cast<double>(rows.size());
  // The frame is one 22 px band per row, plus 42 px below it for tick labels and the x label.
  const int height = static_cast<int>(bottom) + 42;
  const Range xr = NiceRange(xMin, xMax, 10, true, true);
  const auto X = [&](double x) { return left + (x - xr.lo) / (xr.hi - xr.lo) * (right - left); };

  OpenSvg(out, width, height, title);
  // One column per pixel: a row is marked where any sample of it falls, so
  // the number of shapes is bounded by the width whatever the samples.
  const int cols = static_cast<int>(right - left);
  std::vector<unsigned> mask(static_cast<std::size_t>(cols), 0);
  const auto Col = [&](double x) {
    // Columns are clamped, so samples outside xMin..xMax pile up at the edges.
    return std::clamp(static_cast<int>((x - xr.lo) / (xr.hi - xr.lo) * cols), 0, cols - 1);
  };
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const int row = static_cast<int>(samples[i].y);
    // Rows are bits of a 32-bit mask, so only the first 32 rows can be marked; y is truncated to a
    // row index.
    if (row < 0 || row >= static_cast<int>(rows.size()) || row >= 32) continue;
    double until = samples[i].x + gap;
    if (i + 1 < samples.size()) until = std::min(until, samples[i + 1].x);
    const int c0 = Col(samples[i].x);
    // With a next sample the run stops one column before the column where the run to the next
    // sample ends, never before c0, so every sample marks at least its own column.
    const int c1 = std::max(c0, Col(until) - (i + 1 < samples.size() ? 1 : 0));
    for (int c = c0; c <= c1; ++c) mask[static_cast<std::size_t>(c)] |= 1u << row;
  }
  out += "<g stroke=\"#d0d0d0\">";
  for (double v = xr.lo; v <= xr.hi + xr.step * 1e-6; v += xr.step)
    out += "<line x1=\"" + Num(X(v), 1) + "\" y1=\"" + Num(top, 1) + "\" x2=\"" + Num(X(v), 1) +
           "\" y2=\"" + Num(bottom, 1) + "\"/>";
  out += "</g>";
  // Runs of adjacent marked columns become one rectangle, e.g. a row marked in columns 10 to 59
  // gives a single rect 50 px wide.
  for (std::size_t r = 0; r < rows.size() && r < 32; ++r) {
    const double y = top + rowH * static_cast<double>(r);
    out += "<g fill=\"";
    out += rows[r].fill;
    out += "\" stroke=\"#000000\" stroke-width=\"0.6\">";
    for (int c = 0; c < cols;) {
      if ((mask[static_cast<std::size_t>(c)] & (1u << r)) == 0) {
        ++c;
        continue;
      }
      int e = c;
      while (e < cols && (mask[static_cast<std::size_t>(e)] & (1u << r)) != 0) ++e;
      out += "<rect x=\"" + Num(left + c, 1) + "\" y=\"" + Num(y + 4, 1) + "\" width=\"" +
             Num(e - c, 1) + "\" height=\"" + Num(rowH - 8.0, 1) + "\"/>";
      c = e;
    }
    out += "</g>";
    // Row labels sit in the 120 px left margin, right-aligned 8 px before the frame.
    Text(out, left - 8, y + rowH / 2.0 + 4, rows[r].label, "end");
  }
  out += "<g fill=\"#000000\">";
  const int xd = DecimalsOf(xr.step);
  for (double v = xr.lo; v <= xr.hi + xr.step * 1e-6; v += xr.step)
    Text(out, X(v), bottom + 15, Num(v, xd), "middle");
  Text(out, (left + right) / 2, height - 8.0, xLabel, "middle");
  out += "</g>";
  out += "<rect x=\"" + Num(left, 1) + "\" y=\"" + Num(top, 1) + "\" width=\"" +
         Num(right - left, 1) + "\" height=\"" + Num(bottom - top, 1) +
         "\" fill=\"none\" stroke=\"#000000\"/>";
  out += "</svg>";
}

}  // namespace zelvo::report
