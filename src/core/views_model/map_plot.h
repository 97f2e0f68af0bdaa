// The map's geometry without its drawing: fixes as east/north metres from an
// origin, the window onto them (plot pixels, zoom, pan, fit to the track,
// following the current fix), which fixes and line pieces fall inside the
// plot, the rings about the origin with their distance labels, the scale
// bar and the accuracy circle round the current fix. The view only draws
// what this says.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "views_model/sat_colour.h"

namespace zelvo::views {

inline constexpr double kMetresPerDegreeLat = 111199.233;

// A number of a preferences text: leading blanks and '+' allowed, '.' as the
// decimal point in any locale; an empty or non-numeric text gives 0.
double ParseNumberText(const std::string& text);

// A point on the local flat map [m] from the origin.
struct WorldPoint {
  double east = 0, north = 0;
  bool operator==(const WorldPoint&) const = default;
};

// A point of the plot in pixels, x to the right and y down from its top
// left corner.
struct PlotPoint {
  double x = 0, y = 0;
  bool operator==(const PlotPoint&) const = default;
};

// Offset of a position from the origin: metres per degree of longitude at
// the position's own latitude.
WorldPoint LocalOffset(double originLat, double originLon, double lat, double lon);

// "0.5 m", "20 m", "1.5 km".
std::string DistanceText(double metres);

// The preferences as the map uses them.
struct MapGeometry {
  double metresPerPixel = 0.3;          // the starting zoom
  std::array<int, 3> rings{};           // [m]; 0 or less: not drawn
  bool hasOrigin = false;               // false: the first fix becomes the origin
  double originLat = 0, originLon = 0;  // [deg]
};

// A scale that is not a positive number is taken as the default 0.3 m per
// pixel; an empty latitude or longitude leaves the origin to the first fix.
MapGeometry LayoutMap(const zelvo::CMapViewSettings& settings);

// The window onto the map: its size in pixels, metres per pixel and the
// map point at its centre.
class CMapViewport {
 public:
  static constexpr double kMinScale = 0.01;  // [m/pixel], the preferences' range
  static constexpr double kMaxScale = 1000;

  void SetSize(int width, int height);
  int Width() const { return m_Width; }
  int Height() const { return m_Height; }
  // Metres per pixel, limited to kMinScale..kMaxScale.
  void SetScale(double metresPerPixel);
  double Scale() const { return m_Scale; }
  void CentreOn(WorldPoint p) { m_Centre = p; }
  WorldPoint Centre() const { return m_Centre; }

  PlotPoint ToPlot(WorldPoint p) const;
  WorldPoint ToWorld(PlotPoint p) const;
  // Inside the plot: 0 <= x < width and 0 <= y < height.
  bool Contains(PlotPoint p) const;

  // Zooms by factor (above 1: closer) keeping the map point under anchor
  // where it is; at the scale's limits the zoom stops.
  void ZoomAt(double factor, PlotPoint anchor);
  // Moves the map with the pointer: dx, dy pixels.
  void PanBy(double dx, double dy);
  // Shows the whole box with margin pixels round it; a box smaller than
  // minSpan metres is shown minSpan wide.
  void Fit(WorldPoint low, WorldPoint high, int margin, double minSpan);
  // Keeps p in view: when it is outside the plot less margin pixels on each
  // side, the plot is centred on it. True when the view moved.
  bool Follow(WorldPoint p, int margin);

 private:
  int m_Width = 1, m_Height = 1;
  double m_Scale = 0.3;
  WorldPoint m_Centre;
};

// The part of the segment a-b inside the plot (0..width, 0..height), if any.
std::optional<std::array<PlotPoint, 2>> ClipSegment(PlotPoint a, PlotPoint b, double width,
                                                    double height);

// Whether a circle shows any of its line in the plot: not wholly outside,
// not enclosing the plot wholly.
bool CircleCrossesPlot(PlotPoint centre, double radius, double width, double height);

// The circle as a line of points, only its part near the plot, the chords
// within a quarter pixel of the circle; empty when none of it is in view.
std::vector<PlotPoint> CirclePolyline(PlotPoint centre, double radius, double width, double height);

// The scale bar: a round length (1, 2 or 5 times a power of ten metres)
// no longer than maxPixels.
struct ScaleBar {
  double metres = 0;
  double pixels = 0;
  std::string text;
};
ScaleBar ChooseScaleBar(double metresPerPixel, double maxPixels);

// A ring about the origin and its distance label, placed north-east on the
// ring, else beside the ring on the axis to the east. A label that would
// overlap an earlier ring's label or fall outside the plot there, or of a
// ring smaller than the label, is left out.
struct RingMark {
  double radius = 0;   // [pixels]
  bool drawn = false;  // some of the ring is in the plot
  bool labelled = false;
  PlotPoint labelAt;  // the label's bottom left corner
  std::string text;   // "20 m"
};
std::vector<RingMark> PlaceRings(const CMapViewport& view, const std::array<int, 3>& rings,
                                 double labelWidth, double labelHeight);

// The colours of the last eight fixes, oldest to newest; older fixes keep
// the oldest colour, the one they were last drawn with.
inline constexpr std::array<Rgb, 8> kMapDotColours = {{{0, 0, 255},
                                                       {32, 0, 220},
                                                       {64, 0, 160},
                                                       {96, 0, 140},
                                                       {120, 0, 120},
                                                       {160, 0, 32},
                                                       {220, 0, 20},
                                                       {255, 0, 0}}};

// The fixes plotted since the map was last cleared, as map points, and the
// box round them. At most kMaxFixes are kept; the oldest go first.
class CMapTrack {
 public:
  static constexpr std::size_t kMaxFixes = 100000;

  void Clear();
  void Add(WorldPoint p);
  std::size_t Count() const { return m_Fixes.size(); }
  const WorldPoint& Fix(std::size_t i) const { return m_Fixes[i]; }
  // The colour index (0 blue .. 7 red) of fix i: the newest red, the eighth
  // newest and older blue.
  int Colour(std::size_t i) const;
  WorldPoint Low() const { return m_Low; }
  WorldPoint High() const { return m_High; }

 private:
  std::vector<WorldPoint> m_Fixes;
  WorldPoint m_Low, m_High;
};

struct MapPosition {
  double lat, lon, alt;  // [deg], [deg], [m]
};

// The whole map state: preferences, origin, track, window, follow mode and
// the accuracy circle of the current fix.
class CMapPlot {
 public:
  static constexpr int kFollowMargin = 24;  // pixels kept free round a followed fix
  // Wider than the follow margin: a fitted track does not move the window
  // at the next fix.
  static constexpr int kFitMargin = kFollowMargin + 4;
  static constexpr double kFitMinSpan = 20;  // [m]

  // Takes the preferences: scale, origin and rings; the track is emptied
  // and the window centred on the origin.
  void Layout(const MapGeometry& geometry);
  const MapGeometry& Geometry() const { return m_Geometry; }
  // Empties the track; origin and window stay.
  void Clear();
  // A new source: the track emptied, the origin that of the preferences (or
  // the next first fix), the window on it at the zoom it has.
  void Restart();
  // Adds a fix; the first fix becomes the origin when the preferences have
  // none. In follow mode the window keeps it in view.
  void Plot(const MapPosition& p);

  CMapViewport& View() { return m_View; }
  const CMapViewport& View() const { return m_View; }
  void SetSize(int width, int height);
  bool Following() const { return m_Follow; }
  void SetFollow(bool follow);
  void ZoomAt(double factor, PlotPoint anchor);
  // Zooms about the current fix when following, else about the middle.
  void Zoom(double factor);
  // Dragging: the window no longer follows.
  void PanBy(double dx, double dy);
  // The whole track (and the origin before the first fix) in view.
  void Fit();

  const CMapTrack& Track() const { return m_Track; }
  bool HasOrigin() const { return m_HasOrigin; }
  double OriginLat() const { return m_OriginLat; }
  double OriginLon() const { return m_OriginLon; }
  std::optional<WorldPoint> Current() const;
  // The receiver's horizontal position error estimate [m] of the current
  // fix; none draws no circle.
  void SetAccuracy(std::optional<double> metres) { m_Accuracy = metres; }
  std::optional<double> Accuracy() const { return m_Accuracy; }

 private:
  MapGeometry m_Geometry;
  CMapViewport m_View;
  CMapTrack m_Track;
  bool m_Follow = true;
  bool m_HasOrigin = false;
  double m_OriginLat = 0, m_OriginLon = 0;
  std::optional<double> m_Accuracy;
};

}  // namespace zelvo::views
