// A line of Latin text put together from glyphs measured once per font: the
// glyphs, places and width a one-line QTextLayout gives the text, without
// shaping every new value again. A value label shows a new number many
// times a second, and shaping is most of what a new value costs.
#pragma once

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace zelvo::gui {

// One font's glyphs (a character shaped alone) and the advances of pairs
// of characters (a pair shaped alone and after a letter), measured by
// QTextLayout when a text first needs them. A text is put together from
// them only where that is what shaping it whole gives: every character one
// glyph of the font's own face, no pair that forms a ligature, and every
// pair kerned alike alone and after a letter (in a run of its own script
// and in a letter's run, the two runs a pair can be shaped in); other texts
// are left to QTextLayout.
class CGlyphLineFont {
 public:
  explicit CGlyphLineFont(const QFont& font);

  // The font's table, made once per font for the program's life (the forms
  // use a handful of fonts). Null when the font cannot be composed.
  static CGlyphLineFont* For(const QFont& font);

  // A text as it would be laid out on one line starting at x 0: glyphs and
  // their positions (baseline included), its natural width (which takes in
  // the last glyph's overhang) and its advance (which the line's alignment
  // goes by), in 64ths of a pixel. False when the text must be laid out by
  // QTextLayout.
  bool Compose(QStringView text, std::vector<quint32>& glyphs, std::vector<QPointF>& positions,
               std::int32_t& width64, std::int32_t& advance64);

  // Text to, which differs from text from (composed before) only where
  // both hold digits, composed from from's glyphs: true when every digit is
  // as wide as every other and kerned alike with every neighbour that
  // changed digits have, so that to's glyphs sit where from's sat and the
  // line is as wide; glyphs (from's) then holds to's. A number that changes
  // its digits, as values do, costs no composing.
  bool Redigit(QStringView from, QStringView to, std::vector<quint32>& glyphs);

  const QRawFont& RawFont() const { return m_Raw; }
  // The line's height as QTextLine::height() gives it.
  qreal LineHeight() const { return m_LineHeight; }
  bool Usable() const { return m_Usable; }

  // The characters a text may hold to be composed (others go to QTextLayout).
  static bool Composable(char16_t c);

 private:
  struct Shaped {
    std::vector<quint32> glyphs;
    std::vector<QPointF> positions;
    qreal natural = 0;
  };
  struct Glyph {
    std::uint8_t state = 0;  // 0 not measured, 1 composable, 2 not
    quint32 index = 0;
    std::int32_t advance64 = 0;  // unkerned advance
    std::int32_t last64 = 0;     // width as the last character of a line
  };
  bool Shape(const QString& text, Shaped& out) const;
  const Glyph& GlyphOf(char16_t c);
  // The advance of a before b in 64ths, or -1 when the pair is not
  // composable.
  std::int32_t PairAdvance(char16_t a, char16_t b);
  std::int32_t MeasurePair(char16_t a, char16_t b);
  bool UniformDigits();
  // Whether c (not a digit) is kerned alike before and after every digit.
  bool DigitNeutral(char16_t c);

  QFont m_Font;
  QRawFont m_Raw;
  qreal m_Baseline = 0;
  qreal m_LineHeight = 0;
  bool m_Usable = false;
  std::vector<Glyph> m_Glyphs;
  // Pairs of printable ASCII characters by index, others by key; kUnknown
  // where not measured yet.
  static constexpr std::int32_t kUnknown = -2;
  static constexpr std::size_t kMostPairs = 20000;
  std::vector<std::int32_t> m_AsciiPairs;
  std::unordered_map<std::uint32_t, std::int32_t> m_Pairs;
  // 0 not known yet, 1 yes, 2 no.
  std::uint8_t m_UniformDigits = 0;
  std::uint8_t m_DigitNeutral[96] = {};
};

}  // namespace zelvo::gui
