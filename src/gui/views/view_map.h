// CViewMap: the receiver's successive positions as dots on a flat map
// around an origin (the first fix, or the one of the preferences), with a
// frame, a cross through the origin and three range rings with their
// distances; the last eight dots run from blue (oldest) to red (newest).
// The plot fills the view below a bar with the current solution and the
// buttons Clear, "Current as Origin", Fit, Follow and the Line switch. The
// wheel and the + and - keys zoom, dragging pans, Follow keeps the current
// fix in view; a scale bar, and the receiver's horizontal error estimate as
// a circle round the current fix. Fed by MID 2 (and 41) or by NMEA GGA,
// GSA and RMC. A double-click or a right-click on the map opens its
// preferences.
#pragma once

#include <QCheckBox>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <functional>
#include <map>
#include <vector>

#include "views/view.h"
#include "views/view_env.h"
#include "views_model/map_model.h"

class QGridLayout;
class QPainter;
class QPaintDevice;
class QPolygonF;

namespace zelvo::gui {

// Texts drawn again and again (a plot's labels), shaped once per font and
// paint device and then drawn from their glyphs: the pixels of
// QPainter::drawText at the same baseline on whole pixels, without shaping
// the text anew. (Between pixels the two may place a glyph a pixel apart.)
class CShapedTexts {
 public:
  struct Text {
    QList<QGlyphRun> runs;  // placed on the baseline at x 0
    int advance = 0;        // QFontMetrics::horizontalAdvance
  };
  const Text& Get(const QString& text, const QFont& font, const QPaintDevice* device);
  // Draws text with its baseline starting at baseline (whole pixels), in
  // the pen's colour.
  static void Draw(QPainter& p, const QPointF& baseline, const Text& text);

 private:
  QHash<QString, Text> m_Texts;
  QFont m_Font;
  int m_Dpi = 0;
};

// Fills a smoothed polygon round about a circle (its bounding box taken as
// the circle's) with the painter's brush, clipped to clip, in bands of rows:
// the same pixels as one drawPolygon, without the raster engine sharing out
// a large fill over Qt's thread pool and waiting for it.
void FillInBands(QPainter& p, const QPolygonF& polygon, const QRect& clip);

class CViewMap : public CView {
  Q_OBJECT
 public:
  explicit CViewMap(QWidget* parent = nullptr);

  void OnInitialUpdate() override;
  void OnUpdate(int hint, CData* store) override;
  QSize MinimumViewSize() const override;

  void SetEnv(ViewEnv env) { m_Env = std::move(env); }
  // Opens a file with the desktop's handler (tests record instead).
  void SetUrlOpener(std::function<bool(const QUrl&)> open) { m_OpenUrl = std::move(open); }
  void SetTarget(int target) { m_Target = target; }

  // The buttons' actions.
  void Clear();
  void CurrentAsOrigin();
  void Fit();
  void SetFollow(bool follow);
  void SetLine(bool line);
  // The "Google Earth" action: the KML track of the log settings, opened
  // with the desktop's handler. False when there is no such file.
  bool OpenKmlTrack();
  // The preferences dialog; true when closed with OK (the map is laid out
  // again).
  bool OpenSettings();

  const views::CMapPlot& Plot() const { return m_Plot; }
  const views::CMapModel& Model() const { return m_Model; }
  // The plot as drawn now.
  const QImage& MapImage();
  // The control of a field or button by its id (1180..1194, 2141).
  QWidget* Control(int id) const;
  QWidget* MapArea() const { return m_Canvas; }
  QPushButton* FitButton() const { return m_Fit; }
  QPushButton* FollowButton() const { return m_Follow; }
  QCheckBox* LineBox() const { return m_Line; }
  // How many label/value pairs the bar shows side by side.
  int BarColumns() const { return m_Columns; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void Refresh() override { Push(); }

 private:
  void LoadSettings();
  void Layout();
  void Push();
  // The map's window or content changed otherwise than by a new fix: drawn
  // again from nothing.
  void Changed();
  // A new fix or error estimate: drawn again on what was kept.
  void Redraw();
  // Paints the plot into the window.
  void PaintCanvas(QPainter& p);
  // Brings the kept picture up to the window and the fixes of now.
  void Prepare();
  // The cross through the origin and the rings with their labels.
  void DrawGrid(QPainter& p, int w, int h, const QFont& small);
  // The line and the older fixes' dots, all of them.
  void DrawTrack(QPainter& p, int w, int h);
  // What is drawn over the kept picture at every paint: the error circle,
  // the newest fixes, the scale bar and the frame.
  void DrawOverlay(QPainter& p);
  // The font of the plot's labels.
  const QFont& SmallFont();
  bool BaseCurrent(int w, int h, qreal dpr, const QFont& small) const;
  void RenderBase(int w, int h, qreal dpr, const QFont& small);
  void ExtendBase(int w, int h);
  void Reflow(int width, bool force = false);
  int PairWidth() const;
  int BarHeightFor(int columns) const;
  int Target() const;

  zelvo::CMapViewSettings m_Settings;
  views::CMapPlot m_Plot;
  views::CMapModel m_Model;
  QImage m_Map;
  bool m_Dirty = true;
  // What the map keeps between fixes (m_Base): the cross, the rings, the
  // line and the older fixes' dots, for the window onto the map they were
  // drawn for and the first m_BaseFixes fixes. With the line, the line
  // alone (m_Lines) and the dots alone on a clear layer (m_Dots) too: a new
  // piece of line goes under the dots. m_OldDots: where the older fixes'
  // dots in the plot are (top left pixel), to put them over the circle.
  QImage m_Lines;
  QImage m_Dots;
  QImage m_Base;
  std::vector<QPoint> m_OldDots;
  // The window onto the map as last painted.
  struct Window {
    QSize size;
    qreal dpr = 0;
    double scale = 0;
    views::WorldPoint centre;
    std::array<int, 3> rings{};
    bool line = false;
    bool operator==(const Window&) const = default;
  };
  Window m_Painted;
  bool m_BaseValid = false;
  std::size_t m_BaseFixes = 0;
  views::WorldPoint m_BaseFirst;
  double m_BaseScale = 0;
  views::WorldPoint m_BaseCentre;
  std::array<int, 3> m_BaseRings{};
  bool m_BaseLine = false;
  QFont m_BaseFont;
  QFont m_Small;
  QFont m_SmallFrom;
  bool m_SmallValid = false;
  // The small font's measures, and the plot's texts shaped once.
  int m_RingLabelWidth = 0, m_SmallHeight = 0, m_SmallAscent = 0, m_SmallDescent = 0;
  CShapedTexts m_Texts;
  QHash<double, QString> m_EhpeTexts;
  double m_BarScale = 0;
  int m_BarWidth = 0;
  views::ScaleBar m_ScaleBar;
  QString m_ScaleBarText;
  bool m_LaidOut = false;
  bool m_DrawLine = false;
  bool m_Dragging = false;
  QPointF m_DragFrom;
  std::map<int, QLabel*> m_Fields;
  std::map<int, QLabel*> m_Captions;
  QWidget* m_Bar;
  QGridLayout* m_Grid;
  int m_Columns = 0;
  QPushButton* m_Clear;
  QPushButton* m_Origin;
  QPushButton* m_Fit;
  QPushButton* m_Follow;
  QCheckBox* m_Line;
  QPushButton* m_GoogleEarth;
  QWidget* m_Canvas;
  ViewEnv m_Env;
  std::function<bool(const QUrl&)> m_OpenUrl;
  int m_Target = -1;
};

}  // namespace zelvo::gui
