#include "views/glyph_line.h"

#include <QGlyphRun>
#include <QGuiApplication>
#include <QScreen>
#include <QTextLayout>
#include <QTextOption>
#include <QtMath>
#include <memory>
#include <utility>

namespace zelvo::gui {

namespace {

constexpr char16_t kLastComposable = 0x24F;

std::int32_t To64(qreal v) {
  return static_cast<std::int32_t>(qRound(v * 64));
}

// Lays text out as a value label does: one line, no wrapping, left to
// right, from the top left corner. The line is invalid when the layout
// makes none.
QTextLine LayOutOneLine(QTextLayout& layout) {
  QTextOption opt(Qt::AlignLeft);
  opt.setWrapMode(QTextOption::ManualWrap);
  opt.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(opt);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) {
    line.setLineWidth(1 << 20);
    line.setPosition(QPointF(0, 0));
  }
  layout.endLayout();
  return line;
}

}  // namespace

bool CGlyphLineFont::Composable(char16_t c) {
  // Printable Latin, without the no-break space and the soft hyphen, which
  // a layout treats apart from the glyph they have.
  return (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= kLastComposable && c != 0xAD);
}

CGlyphLineFont::CGlyphLineFont(const QFont& font)
    : m_Font(font),
      m_Glyphs(static_cast<std::size_t>(kLastComposable) + 1),
      m_AsciiPairs(96 * 96, kUnknown) {
  // The font's own face, baseline and line height, as a letter shows them.
  QTextLayout layout(QStringLiteral("n"), m_Font);
  const QTextLine line = LayOutOneLine(layout);
  if (!line.isValid()) return;
  const QList<QGlyphRun> runs = layout.glyphRuns();
  if (runs.size() != 1 || runs[0].glyphIndexes().size() != 1 || runs[0].flags() != 0) return;
  m_Raw = runs[0].rawFont();
  m_Baseline = runs[0].positions().at(0).y();
  m_LineHeight = line.height();
  m_Usable = m_Raw.isValid() && runs[0].positions().at(0).x() == 0;
}

CGlyphLineFont* CGlyphLineFont::For(const QFont& font) {
  // A layout without a device measures at the primary screen's resolution;
  // a table is for one font at one resolution. Only the user-interface
  // thread lays text out.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int dpi = screen != nullptr ? qRound(screen->logicalDotsPerInchY()) : 0;
  struct Entry {
    QFont font;
    int dpi;
    std::unique_ptr<CGlyphLineFont> table;
  };
  // Kept to the end of the process: the glyphs' font engines are not
  // released after the application's fonts are gone.
  static auto* fonts = new std::vector<Entry>;
  for (Entry& e : *fonts)
    if (e.dpi == dpi && e.font == font) return e.table->Usable() ? e.table.get() : nullptr;
  fonts->push_back(Entry{font, dpi, std::make_unique<CGlyphLineFont>(font)});
  CGlyphLineFont* table = fonts->back().table.get();
  return table->Usable() ? table : nullptr;
}

bool CGlyphLineFont::Shape(const QString& text, Shaped& out) const {
  QTextLayout layout(text, m_Font);
  const QTextLine line = LayOutOneLine(layout);
  if (!line.isValid()) return false;
  if (layout.lineCount() != 1 || line.height() != m_LineHeight) return false;
  const QList<QGlyphRun> runs = layout.glyphRuns();
  if (runs.size() != 1) return false;
  const QGlyphRun& run = runs[0];
  if (run.flags() != 0 || run.rawFont() != m_Raw) return false;
  const QList<quint32> glyphs = run.glyphIndexes();
  const QList<QPointF> positions = run.positions();
  if (glyphs.size() != text.size() || positions.size() != text.size()) return false;
  out.glyphs.assign(glyphs.begin(), glyphs.end());
  out.positions.assign(positions.begin(), positions.end());
  for (const QPointF& p : out.positions)
    if (p.y() != m_Baseline) return false;
  out.natural = line.naturalTextWidth();
  return true;
}

const CGlyphLineFont::Glyph& CGlyphLineFont::GlyphOf(char16_t c) {
  Glyph& g = m_Glyphs[c];
  if (g.state != 0) return g;
  g.state = 2;
  Shaped s;
  if (!Shape(QString(QChar(c)), s) || s.positions[0].x() != 0) return g;
  g.index = s.glyphs[0];
  g.last64 = To64(s.natural);
  const QList<QPointF> advances = m_Raw.advancesForGlyphIndexes(QList<quint32>{g.index});
  if (advances.size() != 1) return g;
  g.advance64 = To64(advances[0].x());
  g.state = 1;
  return g;
}

std::int32_t CGlyphLineFont::PairAdvance(char16_t a, char16_t b) {
  if (a >= 0x20 && a < 0x80 && b >= 0x20 && b < 0x80) {
    std::int32_t& advance = m_AsciiPairs[static_cast<std::size_t>((a - 0x20) * 96 + (b - 0x20))];
    if (advance == kUnknown) advance = MeasurePair(a, b);
    return advance;
  }
  const std::uint32_t key = (std::uint32_t{a} << 16) | b;
  if (const auto it = m_Pairs.find(key); it != m_Pairs.end()) return it->second;
  // Texts of other Latin characters come from outside too: past this many
  // pairs a new one is left to the text layout.
  if (m_Pairs.size() >= kMostPairs) return -1;
  const std::int32_t advance = MeasurePair(a, b);
  m_Pairs.emplace(key, advance);
  return advance;
}

std::int32_t CGlyphLineFont::MeasurePair(char16_t a, char16_t b) {
  std::int32_t advance = -1;
  const Glyph& ga = GlyphOf(a);
  const Glyph& gb = GlyphOf(b);
  Shaped alone, after;
  const QString pair = QString(QChar(a)) + QChar(b);
  // The pair on its own and after a letter: a text may put it into a run
  // of its own script or into a letter's run.
  if (ga.state == 1 && gb.state == 1 && Shape(pair, alone) &&
      Shape(QLatin1Char('n') + pair, after) && alone.glyphs[0] == ga.index &&
      alone.glyphs[1] == gb.index && alone.positions[0].x() == 0 && after.glyphs[1] == ga.index &&
      after.glyphs[2] == gb.index) {
    const std::int32_t inAlone = To64(alone.positions[1].x() - alone.positions[0].x());
    const std::int32_t inAfter = To64(after.positions[2].x() - after.positions[1].x());
    // A text is shaped in runs of one script, digits, signs and spaces
    // going with the letters around them (in a run of their own only in a
    // text without letters): a pair with a letter is kerned as in a
    // letter's run wherever it stands, a pair without one as alone or as
    // after a letter, which must agree.
    if (inAlone == inAfter) advance = inAlone;
  }
  return advance;
}

bool CGlyphLineFont::Compose(QStringView text, std::vector<quint32>& glyphs,
                             std::vector<QPointF>& positions, std::int32_t& width64,
                             std::int32_t& advance64) {
  const std::size_t n = static_cast<std::size_t>(text.size());
  // A trailing space is left out of a line's natural width.
  if (n == 0 || text.back() == QLatin1Char(' ')) return false;
  glyphs.resize(n);
  positions.resize(n);
  std::int32_t x = 0;
  const QChar* chars = text.data();
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t c = chars[i].unicode();
    if (!Composable(c)) return false;
    const Glyph& g = GlyphOf(c);
    if (g.state != 1) return false;
    glyphs[i] = g.index;
    positions[i] = QPointF(x / 64.0, m_Baseline);
    if (i + 1 < n) {
      const std::int32_t advance = PairAdvance(c, chars[i + 1].unicode());
      if (advance < 0) return false;
      x += advance;
    } else {
      width64 = x + g.last64;
      advance64 = x + g.advance64;
    }
  }
  return true;
}

namespace {

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

}  // namespace

bool CGlyphLineFont::UniformDigits() {
  if (m_UniformDigits != 0) return m_UniformDigits == 1;
  m_UniformDigits = 2;
  const Glyph& zero = GlyphOf(u'0');
  if (zero.state != 1) return false;
  const std::int32_t advance = zero.advance64, last = zero.last64;
  const std::int32_t pair = PairAdvance(u'0', u'0');
  if (pair < 0) return false;
  for (char16_t a = u'0'; a <= u'9'; ++a) {
    const Glyph& g = GlyphOf(a);
    if (g.state != 1 || g.advance64 != advance || g.last64 != last) return false;
    for (char16_t b = u'0'; b <= u'9'; ++b)
      if (PairAdvance(a, b) != pair) return false;
  }
  m_UniformDigits = 1;
  return true;
}

bool CGlyphLineFont::DigitNeutral(char16_t c) {
  if (c < 0x20 || c >= 0x80) return false;
  std::uint8_t& known = m_DigitNeutral[c - 0x20];
  if (known != 0) return known == 1;
  known = 2;
  const std::int32_t before = PairAdvance(c, u'0'), after = PairAdvance(u'0', c);
  if (before < 0 || after < 0) return false;
  for (char16_t d = u'1'; d <= u'9'; ++d)
    if (PairAdvance(c, d) != before || PairAdvance(d, c) != after) return false;
  known = 1;
  return true;
}

bool CGlyphLineFont::Redigit(QStringView from, QStringView to, std::vector<quint32>& glyphs) {
  const qsizetype n = to.size();
  if (from.size() != n || static_cast<std::size_t>(n) != glyphs.size()) return false;
  bool uniform = false;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t a = from[i].unicode(), b = to[i].unicode();
    if (a == b) continue;
    if (!IsDigit(a) || !IsDigit(b)) return false;
    if (!uniform && !UniformDigits()) return false;
    uniform = true;
    // A neighbour that is a digit is kerned as every digit is.
    if (i > 0 && !IsDigit(to[i - 1].unicode()) && !DigitNeutral(to[i - 1].unicode())) return false;
    if (i + 1 < n && !IsDigit(to[i + 1].unicode()) && !DigitNeutral(to[i + 1].unicode()))
      return false;
  }
  for (qsizetype i = 0; i < n; ++i)
    if (from[i] != to[i]) glyphs[static_cast<std::size_t>(i)] = GlyphOf(to[i].unicode()).index;
  return true;
}

}  // namespace zelvo::gui
