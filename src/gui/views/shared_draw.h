// The drawing objects every view shares, made once for the life of the
// program: nine one-pixel pens (five of them the satellite-state colours)
// and fonts made by face, character height, weight and escapement.
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QLine>
#include <QList>
#include <QPen>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QPainter;

namespace zelvo::gui {

struct SharedPens {
  QPen red{QColor(255, 0, 0), 1, Qt::SolidLine};
  QPen green{QColor(20, 210, 20), 1, Qt::SolidLine};
  QPen blue{QColor(0, 0, 255), 1, Qt::SolidLine};
  QPen teal{QColor(20, 210, 210), 1, Qt::SolidLine};
  QPen magenta{QColor(255, 0, 255), 1, Qt::SolidLine};
  QPen black{QColor(0, 0, 0), 1, Qt::SolidLine};
  QPen white{QColor(255, 255, 255), 1, Qt::SolidLine};
  QPen dotted{QColor(0, 0, 0), 1, Qt::DotLine};
  QPen dashed{QColor(0, 0, 0), 1, Qt::DashLine};
};

// The pens, created on first use.
const SharedPens& Pens();

// CEZFont: a font of a face with a character height in pixels, a weight
// (400 normal, 700 bold) and an escapement in tenths of a degree, which the
// painter applies by rotating (Escapement()).
class CEZFont {
 public:
  void CreateFont(const QString& face, int height, int weight, int escapement);
  const QFont& Font() const { return m_Font; }
  // The rotation of the text, counter-clockwise, in degrees.
  double Escapement() const { return m_Escapement / 10.0; }

 private:
  QFont m_Font;
  int m_Escapement = 0;
};

// CChartLines: draws the lines of a strip chart that is kept in a bigger
// picture (a view's canvas), with the chart's top left at the painter's
// origin, exactly as they would come out on a picture of the chart's own
// size. Where the pixels of a slanting line fall depends on where the line
// is cut at the edges of the picture, and a line drawn scaled depends on
// them too: such lines are drawn on a clear picture of the chart's size and
// laid over the chart; the others go straight through the painter.
class CChartLines {
 public:
  // Draws line with the painter's pen. chart: the chart's size; clip: the
  // rectangle of the chart the line is drawn in, if not all of it.
  void Draw(QPainter& p, QSize chart, const QLine& line, const QRect& clip = {});

 private:
  QImage m_Scratch;
};

// CTextRuns: short texts a view writes again and again (a channel's
// azimuth, a C/No, a satellite's number), shaped once and drawn from their
// glyphs or line after that, where they come out exactly as
// QPainter::drawText(box, flags, text) writes them, in the painter's font.
class CTextRuns {
 public:
  // Writes text at the top left of box, cut at the box's edges. Numbers
  // (blanks around them too) and single characters are kept; other texts
  // go through drawText.
  void Draw(QPainter& p, const QRect& box, const std::string& text);
  // Writes text centred in box, cut at the box's edges, as
  // drawText(box, Qt::AlignCenter, text) does (the same texts kept).
  void DrawCentred(QPainter& p, const QRect& box, const std::string& text);
  // QFontMetrics(font).horizontalAdvance(text), measured once.
  int Width(const QFont& font, const std::string& text);

 private:
  QFont m_Font;
  qreal m_Dpr = 0;
  std::unordered_map<std::string, QList<QGlyphRun>> m_Runs;
  std::unordered_map<std::string, std::unique_ptr<QTextLayout>> m_Layouts;
  std::unordered_map<std::string, int> m_Widths;
  static bool Kept(const std::string& text);
  // Forgets every text when the font or the scale changes.
  void Use(const QFont& font, qreal dpr);
};

// CChartPixels: a strip chart's one-pixel straight lines written straight
// into the picture that holds the chart, pixel for pixel as a painter with
// a pen of one pixel draws them, where the picture has one device pixel
// per pixel (elsewhere a painter draws them). A chart draws dozens of them
// per message, and a painter's set-up for each costs more than the pixels.
class CChartPixels {
 public:
  // The chart's top left at origin in image; clip: the part of the chart
  // (chart coordinates) the lines may touch.
  CChartPixels(QImage& image, QPoint origin, const QRect& clip);
  bool Usable() const { return m_Usable; }
  // A vertical line, both ends included.
  void Vertical(int x, int y1, int y2, QRgb colour);
  // The pixels a horizontal line from x to x + mask.size() - 1 sets, as
  // Pattern() found them.
  void Horizontal(int x, int y, const std::vector<bool>& mask, QRgb colour);
  // Which pixels a painter sets on a horizontal line from 0 to length with
  // the pen.
  static std::vector<bool> Pattern(int length, const QPen& pen);

 private:
  void Set(int x, int y, QRgb colour) {
    reinterpret_cast<QRgb*>(m_Image.scanLine(m_Origin.y() + y))[m_Origin.x() + x] = colour;
  }
  QImage& m_Image;
  QPoint m_Origin;
  QRect m_Clip;
  bool m_Usable = false;
};

}  // namespace zelvo::gui
