/*
 * Holds the drawing helpers the views share: one set of pens, fonts from face, height and weight,
 * and chart lines drawn either straight through the painter or through a scratch picture the
 * chart's size. It also has short texts shaped once and replayed from glyph runs or a one-line
 * layout, and one-pixel chart lines written into the picture's pixels. CTextRuns keeps three maps
 * keyed by text, and Use empties them together when the font or scale changes or when they reach
 * 4096 entries. CChartPixels clamps every line to m_Clip before Set writes a pixel, and Set itself
 * checks nothing.
 */
#include "views/shared_draw.h"

#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cstring>
#include <vector>

namespace zelvo::gui {

const SharedPens& Pens() {
  // A function-local static: built on the first call and kept until the program ends.
  static const SharedPens pens;
  return pens;
}

void CEZFont::CreateFont(const QString& face, int height, int weight, int escapement) {
  // Starts again from a default QFont, so no setting from an earlier CreateFont call carries over.
  m_Font = QFont();
  // "Arial" falls back to its metric-compatible stand-in where it is missing.
  QStringList families{face};
  if (face.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
    families << QStringLiteral("Liberation Sans");
  m_Font.setFamilies(families);
  m_Font.setStyleHint(QFont::SansSerif);
  // setPixelSize needs a positive size, so a height of 0 or below becomes 1.
  m_Font.setPixelSize(std::max(1, height));
  // Only two weights come out: 700 and over is bold, so 600 gives normal.
  m_Font.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
  m_Escapement = escapement;
}

void CChartLines::Draw(QPainter& p, QSize chart, const QLine& line, const QRect& clip) {
  const qreal dpr = p.device()->devicePixelRatio();
  const QRect bounds(QPoint(0, 0), chart);
  const bool inside = bounds.contains(line.p1()) && bounds.contains(line.p2());
  const bool straight = line.dx() == 0 || line.dy() == 0;
  const bool solid = p.pen().style() == Qt::SolidLine;
  // A line goes straight through the painter when its pixels cannot depend on where it is cut:
  // both ends inside the chart and either axis-aligned or unscaled, or axis-aligned and solid. A
  // slanting line leaving the chart at a ratio of 1.5 takes the scratch path.
  if ((inside && (straight || dpr == 1.0)) || (straight && solid)) {
    p.drawLine(line);
    return;
  }
  // The scratch is in device pixels, at least 1 by 1: a 200 by 100 chart at a ratio of 1.5 gives
  // 300 by 150.
  const QSize device(std::max(1, qRound(chart.width() * dpr)),
                     std::max(1, qRound(chart.height() * dpr)));
  // Reallocated only when the size or ratio changes, so otherwise it is reused and still holds
  // earlier lines outside the area cleared below.
  if (m_Scratch.size() != device || m_Scratch.devicePixelRatio() != dpr) {
    m_Scratch = QImage(device, QImage::Format_ARGB32_Premultiplied);
    m_Scratch.setDevicePixelRatio(dpr);
  }
  // Only the pixels around the line are cleared and laid over.
  const QRect area = QRect(line.p1(), line.p2()).normalized().adjusted(-2, -2, 2, 2) & bounds;
  // A line wholly outside the chart gives an empty area and draws nothing.
  if (area.isEmpty()) return;
  // Logical to device pixels, with the origin floored and the size ceiled: x 10 and width 5 at a
  // ratio of 1.5 give x 15 and width 8.
  const QRect pixels = QRect(qFloor(area.x() * dpr), qFloor(area.y() * dpr),
                             qCeil(area.width() * dpr), qCeil(area.height() * dpr)) &
                       m_Scratch.rect();
  // Zero bytes are transparent in premultiplied ARGB32, at four bytes a pixel.
  for (int y = pixels.top(); y <= pixels.bottom(); ++y)
    std::memset(m_Scratch.scanLine(y) + pixels.x() * 4, 0,
                static_cast<std::size_t>(pixels.width()) * 4);
  QPainter s(&m_Scratch);
  // The scratch's origin is the chart's top left, so the same pen, hints and chart-coordinate clip
  // give the line the painter would draw on a chart-sized picture.
  s.setPen(p.pen());
  s.setRenderHints(p.renderHints());
  if (clip.isValid()) s.setClipRect(clip);
  s.drawLine(line);
  s.end();
  // Only the cleared rectangle is copied back, divided by the ratio into logical coordinates, so
  // older lines elsewhere on the scratch are not laid over again.
  p.drawImage(
      QRectF(pixels.x() / dpr, pixels.y() / dpr, pixels.width() / dpr, pixels.height() / dpr),
      m_Scratch, QRectF(pixels));
}

namespace {

// The painter cut at box (within any clip it had) while it lives; its clip
// as it was afterwards.
class ClipTo {
 public:
  // Whether clipping was on, and its region, is saved before narrowing: the box is intersected
  // with an existing clip or replaces the clip when there is none.
  ClipTo(QPainter& p, const QRect& box) : m_Painter(p), m_Clipped(p.hasClipping()) {
    if (m_Clipped) m_Clip = p.clipRegion();
    p.setClipRect(box, m_Clipped ? Qt::IntersectClip : Qt::ReplaceClip);
  }
  ~ClipTo() {
    if (m_Clipped)
      m_Painter.setClipRegion(m_Clip);
    else
      m_Painter.setClipping(false);
  }
  // A copy would restore the clip a second time.
  ClipTo(const ClipTo&) = delete;
  ClipTo& operator=(const ClipTo&) = delete;

 private:
  QPainter& m_Painter;
  bool m_Clipped;
  QRegion m_Clip;
};

}  // namespace

bool CTextRuns::Kept(const std::string& text) {
  // A kerned pair can land a fraction of a pixel elsewhere than drawText
  // puts it at some scales: only numbers (with blanks around them) and
  // single characters are kept.
  if (text.size() <= 1) return true;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ' ';
  });
}

void CTextRuns::Use(const QFont& font, qreal dpr) {
  // Width calls Use with m_Dpr, so measuring in another font also empties the drawing maps.
  if (font == m_Font && dpr == m_Dpr && m_Runs.size() + m_Layouts.size() + m_Widths.size() < 4096)
    return;
  m_Runs.clear();
  m_Layouts.clear();
  m_Widths.clear();
  m_Font = font;
  m_Dpr = dpr;
}

int CTextRuns::Width(const QFont& font, const std::string& text) {
  Use(font, m_Dpr);
  const auto it = m_Widths.find(text);
  if (it != m_Widths.end()) return it->second;
  const int w = QFontMetrics(font).horizontalAdvance(QString::fromStdString(text));
  m_Widths.emplace(text, w);
  return w;
}

void CTextRuns::Draw(QPainter& p, const QRect& box, const std::string& text) {
  Use(p.font(), p.device()->devicePixelRatio());
  // Texts that are not kept are drawn each time and never stored.
  if (!Kept(text)) {
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(text));
    return;
  }
  auto it = m_Runs.find(text);
  if (it == m_Runs.end()) {
    // Laid out on one line as drawText lays out a text in a box.
    QTextLayout layout(QString::fromStdString(text), m_Font, p.device());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // drawText does not wrap: the line is as wide as the text needs.
    if (line.isValid()) line.setLineWidth(0x01000000);
    layout.endLayout();
    // The runs sit relative to a line at 0,0 and are shifted to the box's top left when drawn.
    it = m_Runs.emplace(text, layout.glyphRuns()).first;
  }
  // The clip holds until the function returns, after the last glyph run.
  const ClipTo clip(p, box);
  for (const QGlyphRun& run : it->second) p.drawGlyphRun(box.topLeft(), run);
}

void CTextRuns::DrawCentred(QPainter& p, const QRect& box, const std::string& text) {
  Use(p.font(), p.device()->devicePixelRatio());
  if (!Kept(text)) {
    p.drawText(box, Qt::AlignCenter, QString::fromStdString(text));
    return;
  }
  auto it = m_Layouts.find(text);
  if (it == m_Layouts.end()) {
    // The layout is kept on the heap and its first line is used later, so the layout lives as long
    // as the map entry.
    auto layout = std::make_unique<QTextLayout>(QString::fromStdString(text), m_Font, p.device());
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
      line.setLineWidth(0x01000000);
      line.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    it = m_Layouts.emplace(text, std::move(layout)).first;
  }
  QTextLayout& layout = *it->second;
  // A layout whose line could not be made draws nothing.
  if (layout.lineCount() == 0) return;
  const QTextLine line = layout.lineAt(0);
  // Unrounded, as drawText centres: a box 40 wide with an advance of 21 gives an offset of 9.5.
  const qreal xoff = (box.width() - line.horizontalAdvance()) / 2;
  // The line's height unrounded, as drawText centres it.
  const qreal yoff = (box.height() - (line.ascent() + line.descent())) / 2;
  const ClipTo clip(p, box);
  line.draw(&p, QPointF(box.x() + xoff, box.y() + yoff));
}

CChartPixels::CChartPixels(QImage& image, QPoint origin, const QRect& clip)
    : m_Image(image), m_Origin(origin) {
  // Direct writes need one device pixel per pixel and 32-bit pixels; anything else leaves Usable
  // false.
  m_Usable = image.devicePixelRatio() == 1.0 &&
             (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32);
  // Never past the picture's edges.
  m_Clip = clip & image.rect().translated(-origin);
}

void CChartPixels::Vertical(int x, int y1, int y2, QRgb colour) {
  if (x < m_Clip.left() || x > m_Clip.right()) return;
  // Either end may be the top, and top past bottom after clamping draws nothing.
  const int top = std::max(std::min(y1, y2), m_Clip.top());
  const int bottom = std::min(std::max(y1, y2), m_Clip.bottom());
  for (int y = top; y <= bottom; ++y) Set(x, y, colour);
}

void CChartPixels::Horizontal(int x, int y, const std::vector<bool>& mask, QRgb colour) {
  if (y < m_Clip.top() || y > m_Clip.bottom()) return;
  const int n = static_cast<int>(mask.size());
  // k starts where x + k reaches the clip's left: x -3 with the clip's left at 0 starts at k 3.
  for (int k = std::max(0, m_Clip.left() - x); k < n && x + k <= m_Clip.right(); ++k)
    if (mask[static_cast<std::size_t>(k)]) Set(x + k, y, colour);
}

std::vector<bool> CChartPixels::Pattern(int length, const QPen& pen) {
  // length + 1 entries, both ends included; a negative length gives an empty mask.
  std::vector<bool> mask(static_cast<std::size_t>(std::max(0, length + 1)));
  if (length < 0) return mask;
  // A margin of two pixels each side keeps caps inside the probe; pixel k is read at column 2 + k
  // on row 1, and any alpha counts as set.
  QImage probe(length + 5, 3, QImage::Format_ARGB32_Premultiplied);
  probe.fill(Qt::transparent);
  QPainter p(&probe);
  p.setPen(pen);
  p.drawLine(2, 1, 2 + length, 1);
  p.end();
  const auto* row = reinterpret_cast<const QRgb*>(probe.constScanLine(1));
  for (int k = 0; k <= length; ++k) mask[static_cast<std::size_t>(k)] = qAlpha(row[2 + k]) != 0;
  return mask;
}

}  // namespace zelvo::gui
