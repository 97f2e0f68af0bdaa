// How views take messages at full line rate without changing what they
// show: value labels size themselves as QLabel does, and a text list fed
// many lines in one delivery keeps exactly the newest ones in order.
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTextLayout>
#include <QtTest>
#include <random>

#include "../core/settings/temp_dir.h"
#include "gui_test_util.h"
#include "messages/cdata.h"
#include "platform/host.h"
#include "settings/inifile.h"
#include "views/form_view.h"
#include "views/glyph_line.h"
#include "views/locale_date.h"
#include "views/shared_draw.h"
#include "views/view_output.h"
#include "views/view_radar.h"
#include "views/view_sense_graph.h"
#include "views/view_signal.h"
#include "views/view_timing.h"
#include "views/view_wheeltick.h"
#include "views_model/dgps_timing_model.h"

using namespace zelvo::gui;

namespace {

// A QLabel set up as the forms set up their value labels.
void SetUpLike(QLabel& l, bool monospace, int minimumWidth) {
  l.setTextFormat(Qt::PlainText);
  l.setTextInteractionFlags(Qt::TextSelectableByMouse);
  if (monospace) l.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  if (minimumWidth > 0) l.setMinimumWidth(minimumWidth);
}

// The receiver's tracker and navigation messages over n seconds: twelve
// channels whose C/No moves every sample, satellites that come and go (a
// cleared row), and a navigation solution using some of them.
std::vector<std::unique_ptr<CData>> SkyMessages(int n) {
  std::vector<std::unique_ptr<CData>> out;
  for (int k = 0; k < n; ++k) {
    auto t = std::make_unique<CData>();
    t->mid = 4;
    t->measTracker = {};
    for (int i = 0; i < 12; ++i) {
      if ((i + k) % 7 == 0) continue;  // no satellite on the channel now
      zelvo::TrackerChannel& ch = t->measTracker.ch[i];
      ch.svid = static_cast<std::uint8_t>(i + 1 + (k / 5) % 3);
      ch.azimuth = static_cast<std::uint8_t>((i * 20 + k * 3) % 240);
      ch.elevation = static_cast<std::uint8_t>((i * 13 + k) % 180);
      ch.state = i % 4 == 3 ? 0x01 : 0xBF;
      for (int s = 0; s < 10; ++s)
        ch.cno[s] = static_cast<std::uint8_t>(15 + (i * 7 + k * 3 + s * 5) % 36);
      ch.avgCno = ch.cno[9];
    }
    out.push_back(std::move(t));
    auto nav = std::make_unique<CData>();
    nav->mid = 2;
    nav->measNav = {};
    nav->measNav.x = 6378137;
    nav->measNav.vy = static_cast<std::int16_t>(8 * (k % 5));
    nav->measNav.vz = static_cast<std::int16_t>(5 * (k % 3));
    nav->measNav.mode1 = 0x04;
    nav->measNav.mode2 = 0x02;
    nav->measNav.week = 2347;
    nav->measNav.tow = static_cast<std::uint32_t>(17280000 + 100 * k);
    int used = 0;
    for (int i = 0; i < 12; i += 1 + k % 2)
      nav->measNav.prn[used++] = static_cast<std::uint8_t>(i + 1);
    nav->measNav.svsInFix = static_cast<std::uint8_t>(used);
    out.push_back(std::move(nav));
  }
  return out;
}

// Texts as the forms show them: numbers, times, coordinates, units,
// captions with kerned letter pairs, and random strings of the characters
// the forms use.
QStringList FormTexts() {
  QStringList texts = {
      QStringLiteral("Time: 123456789"),
      QStringLiteral("Odo Spd: 12.34 m/s"),
      QStringLiteral("Gyro Hdg Rte: -0.05 deg/s"),
      QStringLiteral("Lat Acc: -1.235 m/s\u00B2"),
      QStringLiteral("Validity: 00010111"),
      QStringLiteral("Reverse: 0 1 0 0 1 0 0 0 0 1"),
      QStringLiteral("Sensor Package: Gyro & Odo"),
      QStringLiteral("47.3769012"),
      QStringLiteral("-122.0841234"),
      QStringLiteral("12:34:56.789"),
      QStringLiteral("430.25 m (MSL)"),
      QStringLiteral("Valid Fix, 3-D, DR off (0x0204)"),
      QStringLiteral("AVAWA To Ty LT Wa.,; fi ffl"),
      QStringLiteral("\u00C5ngstr\u00F6m 5\u00B5s 23\u00B0C"),
      QStringLiteral("  leading"),
      QStringLiteral("Error: 0.15 (m)"),
      QStringLiteral("Validity: 00011111"),
      QStringLiteral("Hdg Error: 1.82 (deg)"),
      QStringLiteral("F-Axle Avg Spd: 9.98"),
      QStringLiteral("T. V, Y; r. y, f: L' P."),
  };
  std::mt19937 rng(7);
  const QString alphabet = QStringLiteral(
      "0123456789.-+:;,/ () '\"AVWTLYPFEkmnorsy Error deg rr.ry,y:f "
      "\u00B0\u00B2\u00B5\u00E9");
  std::uniform_int_distribution<int> len(1, 24);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(alphabet.size()) - 1);
  for (int i = 0; i < 1500; ++i) {
    QString t;
    for (int n = len(rng); n > 0; --n) t += alphabet[pick(rng)];
    texts << t;
  }
  return texts;
}

std::unique_ptr<CData> SensorMessage(int k) {
  auto d = std::make_unique<CData>();
  d->mid = 172;
  d->sid = 14;
  d->sensorData = {};
  d->sensorData.sensorType = 12;
  d->sensorData.count = 4;
  for (int s = 0; s < 4; ++s)
    for (int v = 0; v < 5; ++v)
      d->sensorData.entry[s].value[v] =
          static_cast<std::int16_t>(((k * 37 + s * 11 + v * 53) % 400) - 200) *
          (v == 0 || v == 4 ? 10 : 8);
  return d;
}

// A wheel-tick message: the speed and both differences swinging through
// their ranges, some samples invalid (red).
std::unique_ptr<CData> WheelTickMessage(int k) {
  auto d = std::make_unique<CData>();
  d->mid = 172;
  d->sid = 9;
  d->wheelTick = {};
  d->wheelTick.count = 10;
  for (int i = 0; i < 10; ++i) {
    zelvo::WheelTickEntry& e = d->wheelTick.entry[i];
    e.validity = (k + i) % 7 == 0 ? 0x3A : 0x3F;
    e.odoSpeed = static_cast<std::uint16_t>((k * 131 + i * 97) % 1200);
    for (int w = 0; w < 4; ++w)
      e.wheel[w] = static_cast<std::uint16_t>((k * 53 + i * 29 + w * 71) % 400);
  }
  return d;
}

}  // namespace

// A form view of one caption and its value label; tall: with a gap of
// 900 pixels below them and a last label, so that the value can be
// scrolled out of the view's 120 pixels.
struct TallForm {
  explicit TallForm(bool tall) {
    QWidget* form = MakeScrollingForm(&view);
    auto* grid = new QGridLayout(form);
    value = FormLabel(form, 9);
    first = new QLabel(QStringLiteral("Caption:"), form);
    grid->addWidget(first, 0, 0);
    grid->addWidget(value, 0, 1);
    if (tall) {
      grid->setRowMinimumHeight(1, 900);
      last = new QLabel(QStringLiteral("end"), form);
      grid->addWidget(last, 2, 0);
      grid->setColumnStretch(2, 1);
    }
    scroll = view.findChild<QScrollArea*>(QStringLiteral("formScroll"));
    view.resize(400, 120);
    view.show();
  }
  QWidget view;
  QLabel* value = nullptr;
  QLabel* first = nullptr;
  QLabel* last = nullptr;
  QScrollArea* scroll = nullptr;
};

class ViewUpdatesTest : public QObject {
  Q_OBJECT
 private slots:
  // The value label's hints are QLabel's for every kind of text the forms
  // show, in both fonts, with and without a minimum width, and again after
  // the text or the font changed.
  void valueLabelHintsAreQLabels_data() {
    QTest::addColumn<bool>("monospace");
    QTest::addColumn<int>("minimumWidth");
    QTest::newRow("proportional") << false << 0;
    QTest::newRow("proportional, minimum 60") << false << 60;
    QTest::newRow("fixed, minimum 120") << true << 120;
    QTest::newRow("fixed") << true << 0;
  }
  void valueLabelHintsAreQLabels() {
    QFETCH(bool, monospace);
    QFETCH(int, minimumWidth);
    const QStringList texts = {
        QString(),
        QStringLiteral("0"),
        QStringLiteral("47.3769012"),
        QStringLiteral("-1234567.89"),
        QStringLiteral("2397 / 388342.123"),
        QStringLiteral("Valid Fix, 3-D, DR off (0x0204)"),
        QStringLiteral("Latitude: 47\u00B0 22' 36.84\" N"),
        QStringLiteral("a & b"),
        QStringLiteral("tab\tstop"),
        QStringLiteral("two\nlines"),
        QStringLiteral("  leading and trailing  "),
        QStringLiteral(
            "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"),
    };
    QWidget host;
    QLabel plain(&host);
    CValueLabel value(&host);
    SetUpLike(plain, monospace, minimumWidth);
    SetUpLike(value, monospace, minimumWidth);
    host.show();
    for (const QString& t : texts) {
      plain.setText(t);
      value.setText(t);
      QCOMPARE(value.sizeHint(), plain.sizeHint());
      QCOMPARE(value.minimumSizeHint(), plain.minimumSizeHint());
    }
    QFont bigger = plain.font();
    bigger.setPointSizeF(bigger.pointSizeF() * 2);
    plain.setFont(bigger);
    value.setFont(bigger);
    QCOMPARE(value.sizeHint(), plain.sizeHint());
    QCOMPARE(value.minimumSizeHint(), plain.minimumSizeHint());
    // Wrapping labels are left to QLabel.
    plain.setWordWrap(true);
    value.setWordWrap(true);
    plain.setText(texts.last());
    value.setText(texts.last());
    QCOMPARE(value.sizeHint(), plain.sizeHint());
    QCOMPARE(value.minimumSizeHint(), plain.minimumSizeHint());
  }

  // A value label paints a line of text exactly as QLabel paints it, in
  // every alignment and font, cut off where QLabel cuts it, greyed when
  // disabled; texts QLabel's document lays out otherwise (tabs, lines) are
  // painted by QLabel.
  void valueLabelPaintsAsQLabel_data() {
    QTest::addColumn<int>("align");
    QTest::addColumn<int>("font");  // 0 the form's, 1 fixed, 2 larger
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("enabled");
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    const int right = Qt::AlignRight | Qt::AlignVCenter;
    QTest::newRow("left") << left << 0 << QSize(260, 24) << true;
    QTest::newRow("right") << right << 0 << QSize(260, 24) << true;
    QTest::newRow("centred") << int(Qt::AlignCenter) << 0 << QSize(261, 25) << true;
    QTest::newRow("top left") << int(Qt::AlignLeft | Qt::AlignTop) << 1 << QSize(300, 40) << true;
    QTest::newRow("bottom right") << int(Qt::AlignRight | Qt::AlignBottom) << 2 << QSize(333, 61)
                                  << true;
    QTest::newRow("right, fixed font") << right << 1 << QSize(250, 19) << true;
    QTest::newRow("narrow: cut off") << left << 0 << QSize(40, 12) << true;
    QTest::newRow("disabled") << left << 2 << QSize(400, 50) << false;
  }
  void valueLabelPaintsAsQLabel() {
    QFETCH(int, align);
    QFETCH(int, font);
    QFETCH(QSize, size);
    QFETCH(bool, enabled);
    const QStringList texts = {
        QStringLiteral("47.3769012"),
        QStringLiteral("-1234567.89"),
        QStringLiteral("Valid Fix, 3-D, DR off (0x0204)"),
        QStringLiteral("Latitude: 47\u00B0 22' 36.84\" N"),
        QStringLiteral("  leading and trailing  "),
        QStringLiteral("AVAWA fi ffl Wa.,;"),
        QStringLiteral("tab\tstop"),
        QStringLiteral("two\nlines"),
        QString(),
    };
    QWidget host;
    QLabel* plain = new QLabel(&host);
    QLabel* value = FormLabel(&host);
    SetUpLike(*plain, font == 1, 0);
    if (font == 2) {
      QFont bigger = plain->font();
      bigger.setPointSizeF(bigger.pointSizeF() * 2.3);
      plain->setFont(bigger);
      value->setFont(bigger);
    } else if (font == 1) {
      value->setFont(plain->font());
    }
    for (QLabel* l : {plain, value}) {
      l->setAlignment(Qt::Alignment(align));
      l->setFixedSize(size);
      l->setEnabled(enabled);
    }
    value->move(0, size.height() + 4);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    for (const QString& t : texts) {
      plain->setText(t);
      SetValueText(value, t);
      QCOMPARE(value->size(), size);  // not in a layout: the size set stays
      const QImage want = plain->grab().toImage();
      const QImage got = value->grab().toImage();
      QVERIFY2(got == want, qPrintable(QStringLiteral("\"%1\" painted otherwise").arg(t)));
    }
  }

  // A text put together from its font's glyphs is what laying it out on one
  // line gives: the same glyphs at the same places and as wide, in the
  // form's font, a fixed one, a larger one and a serif one; and every text
  // of digits, signs and spaces is put together so (they are what changes).
  // A text that only changes the last one's digits, taken from the last
  // one's glyphs, is the same as put together anew.
  void glyphLineIsTheLayoutsLine_data() {
    QTest::addColumn<int>("font");
    QTest::newRow("form's font") << 0;
    QTest::newRow("fixed") << 1;
    QTest::newRow("larger") << 2;
    QTest::newRow("serif") << 3;
  }
  void glyphLineIsTheLayoutsLine() {
    QFETCH(int, font);
    QFont f = QLabel().font();
    if (font == 1) f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (font == 2) f.setPointSizeF(f.pointSizeF() * 2.3);
    if (font == 3) f.setFamily(QStringLiteral("DejaVu Serif"));
    CGlyphLineFont* glyphs = CGlyphLineFont::For(f);
    QVERIFY(glyphs != nullptr);
    QStringList texts = FormTexts();
    for (int i = 0; i < 200; ++i) {
      texts << QString::number((i * 7919) % 100003 - 50000) + QLatin1Char('.') +
                   QString::number(i % 97) + QStringLiteral(" 1.5 -0.25");
      // The same with other digits, as the next value of a field.
      QString next = texts.back();
      for (QChar& c : next)
        if (c.isDigit()) c = QChar(u'0' + (c.unicode() - u'0' + 3 + i) % 10);
      texts << next << QStringLiteral("W%1x").arg(i % 10) << QStringLiteral("W%1x").arg(i % 7);
    }
    int composed = 0;
    int redigited = 0;
    QString lastText;
    std::vector<quint32> lastIndexes;
    std::vector<QPointF> lastPositions;
    std::int32_t lastWidth64 = 0, lastAdvance64 = 0;
    for (const QString& t : texts) {
      std::vector<quint32> indexes;
      std::vector<QPointF> positions;
      std::int32_t width64 = 0;
      std::int32_t advance64 = 0;
      const bool ok = glyphs->Compose(t, indexes, positions, width64, advance64);
      std::vector<quint32> again = lastIndexes;
      if (!lastText.isNull() && glyphs->Redigit(lastText, t, again)) {
        ++redigited;
        const QString what = QStringLiteral("\"%1\" after \"%2\"").arg(t, lastText);
        QVERIFY2(ok && again == indexes && positions == lastPositions && width64 == lastWidth64 &&
                     advance64 == lastAdvance64,
                 qPrintable(what));
      }
      lastText = ok ? t : QString();
      lastIndexes = indexes;
      lastPositions = positions;
      lastWidth64 = width64;
      lastAdvance64 = advance64;
      bool numeric = !t.endsWith(QLatin1Char(' '));
      for (const QChar c : t)
        if (!c.isDigit() && !QStringLiteral(".-+ ").contains(c)) numeric = false;
      QVERIFY2(ok || !numeric, qPrintable(QStringLiteral("\"%1\" not put together").arg(t)));
      if (!ok) continue;
      ++composed;
      QTextLayout layout(t, f);
      QTextOption opt(Qt::AlignLeft);
      opt.setWrapMode(QTextOption::ManualWrap);
      layout.setTextOption(opt);
      layout.beginLayout();
      QTextLine line = layout.createLine();
      line.setLineWidth(10000);
      line.setPosition(QPointF(0, 0));
      layout.endLayout();
      const QString what = QStringLiteral("\"%1\"").arg(t);
      QVERIFY2(width64 == qRound(line.naturalTextWidth() * 64), qPrintable(what));
      QVERIFY2(glyphs->LineHeight() == line.height(), qPrintable(what));
      QList<quint32> wantIndexes;
      QList<QPointF> wantPositions;
      for (const QGlyphRun& run : layout.glyphRuns()) {
        QVERIFY2(run.rawFont() == glyphs->RawFont(), qPrintable(what));
        wantIndexes += run.glyphIndexes();
        wantPositions += run.positions();
      }
      QVERIFY2(QList<quint32>(indexes.begin(), indexes.end()) == wantIndexes, qPrintable(what));
      QVERIFY2(QList<QPointF>(positions.begin(), positions.end()) == wantPositions,
               qPrintable(what));
    }
    QVERIFY(composed > texts.size() / 2);
    // Digits of one width in the form's and the fixed font.
    if (font <= 1) QVERIFY(redigited > 100);
  }

  // Labels that put their texts together from glyphs paint them as QLabel
  // does, in every alignment, also where a text is wider than the label.
  void glyphLinePaintsAsQLabel() {
    const QStringList texts = FormTexts();
    QWidget host;
    std::vector<std::pair<QLabel*, QLabel*>> pairs;  // plain, value
    const int aligns[] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter,
                          Qt::AlignCenter, Qt::AlignRight | Qt::AlignBottom};
    const QSize sizes[] = {QSize(300, 22), QSize(301, 23), QSize(70, 20), QSize(240, 31)};
    for (std::size_t k = 0; k < std::size(aligns); ++k) {
      QLabel* plain = new QLabel(&host);
      QLabel* value = FormLabel(&host);
      SetUpLike(*plain, false, 0);
      for (QLabel* l : {plain, value}) {
        l->setAlignment(Qt::Alignment(aligns[k]));
        l->setFixedSize(sizes[k]);
      }
      plain->move(0, static_cast<int>(k) * 70);
      value->move(0, static_cast<int>(k) * 70 + 35);
      pairs.emplace_back(plain, value);
    }
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    for (const QString& t : texts) {
      for (auto [plain, value] : pairs) {
        plain->setText(t);
        SetValueText(value, t);
        const QImage want = plain->grab().toImage();
        const QImage got = value->grab().toImage();
        QVERIFY2(got == want, qPrintable(QStringLiteral("\"%1\" in alignment %2 painted otherwise")
                                             .arg(t)
                                             .arg(int(value->alignment()))));
      }
    }
  }

  // A value label set from a receiver's text shows the newest one: also a
  // text that comes back after another, after the label was set some other
  // way in between, and a text given once as a form text ("&&" is one
  // ampersand) and once as it is.
  void valueLabelShowsTheNewestSource() {
    QWidget host;
    auto* grid = new QGridLayout(&host);
    QLabel* value = FormLabel(&host, 5);
    grid->addWidget(new QLabel(QStringLiteral("Caption:"), &host), 0, 0);
    grid->addWidget(value, 0, 1);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    enum How { kForm, kString, kQString, kSetText };
    struct Step {
      How how;
      const char* text;
      const char* shown;
    };
    // The third step gives the text QLabel still holds under a value kept
    // aside.
    const Step steps[] = {
        {kForm, "12.5 m/s", "12.5 m/s"},
        {kForm, "13.0 m/s", "13.0 m/s"},
        {kQString, "12.5 m/s", "12.5 m/s"},
        {kForm, "13.0 m/s", "13.0 m/s"},
        {kForm, "12.5 m/s", "12.5 m/s"},
        {kSetText, "cleared", "cleared"},
        {kForm, "12.5 m/s", "12.5 m/s"},
        {kQString, "typed", "typed"},
        {kForm, "12.5 m/s", "12.5 m/s"},
        {kForm, "Gyro && Odo", "Gyro & Odo"},
        {kString, "Gyro && Odo", "Gyro && Odo"},
        {kForm, "Gyro && Odo", "Gyro & Odo"},
        {kString, "", ""},
        {kForm, "12.5 m/s", "12.5 m/s"},
    };
    for (const Step& step : steps) {
      switch (step.how) {
        case kForm:
          SetFormText(value, step.text);
          break;
        case kString:
          SetValueString(value, step.text);
          break;
        case kQString:
          SetValueText(value, QString::fromUtf8(step.text));
          break;
        case kSetText:
          value->setText(QString::fromUtf8(step.text));
          break;
      }
      QCOMPARE(zelvo::test::ValueText(value), QString::fromUtf8(step.shown));
    }
  }

  // What the user selects with the mouse is the text shown, though the
  // label painted its newest texts itself.
  void valueLabelSelectsTheTextShown() {
    QWidget host;
    auto* grid = new QGridLayout(&host);
    QLabel* value = FormLabel(&host, 3);
    grid->addWidget(new QLabel(QStringLiteral("Caption:"), &host), 0, 0);
    grid->addWidget(value, 0, 1);
    host.resize(400, 100);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    for (const char* t : {"first value", "-1234.5678", "second, a longer value"}) {
      SetFormText(value, t);
      value->repaint();
    }
    QVERIFY(!value->hasSelectedText());
    QTest::mousePress(value, Qt::LeftButton, {}, QPoint(1, value->height() / 2));
    QMouseEvent move(QEvent::MouseMove, QPointF(value->width() - 1, value->height() / 2),
                     value->mapToGlobal(QPointF(value->width() - 1, value->height() / 2)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(value, &move);
    QTest::mouseRelease(value, Qt::LeftButton, {}, QPoint(value->width() - 1, value->height() / 2));
    QCOMPARE(value->selectedText(), QStringLiteral("second, a longer value"));
    value->repaint();  // QLabel paints the selection
    // A new value ends the selection, and the label paints again.
    SetFormText(value, "third");
    value->repaint();
    QVERIFY(!value->hasSelectedText());
    QCOMPARE(value->text(), QStringLiteral("third"));
  }

  // A value label that cannot be seen (its window hidden, or scrolled away
  // in its form) is as wide as its text at once: a picture of the window,
  // or the first paint after it is shown, shows the value whole.
  void valueLabelOutOfSightIsWholeAtOnce_data() {
    QTest::addColumn<bool>("hidden");
    QTest::newRow("window hidden") << true;
    QTest::newRow("scrolled away") << false;
  }
  void valueLabelOutOfSightIsWholeAtOnce() {
    QFETCH(bool, hidden);
    TallForm f(true);
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    QLabel* value = f.value;
    SetFormText(value, "1");
    if (hidden) {
      f.view.hide();
    } else {
      f.scroll->ensureWidgetVisible(f.last);
      QCoreApplication::processEvents();
      QVERIFY(value->visibleRegion().isEmpty());
    }
    const QString wide = QStringLiteral("Valid Fix, 3-D, DR off (0x0204)");
    SetFormText(value, wide.toStdString());
    QLabel plain(wide);
    SetUpLike(plain, false, 0);
    QVERIFY(value->width() >= plain.sizeHint().width());
  }

  // Values set while the label is scrolled out of its form's view: when it
  // comes back into view it shows the newest of them, whole, and painted
  // as a label given that text at once; a text set on the label itself
  // since wins. Seen again, it takes new values at once.
  void valueLabelOutOfSightShowsTheNewestWhenSeen_data() {
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("setText");  // set on the label after them
    QTest::addColumn<QString>("shown");
    QTest::newRow("several, the last wider") << QStringList{"2", "33", "Valid Fix, 3-D (0x0204)"}
                                             << QString() << "Valid Fix, 3-D (0x0204)";
    QTest::newRow("back to the value shown") << QStringList{"7", "1"} << QString() << "1";
    QTest::newRow("set on the label since") << QStringList{"5", "6"} << "cleared"
                                            << "cleared";
    QTest::newRow("emptied") << QStringList{"8", ""} << QString() << "";
  }
  void valueLabelOutOfSightShowsTheNewestWhenSeen() {
    QFETCH(QStringList, values);
    QFETCH(QString, setText);
    QFETCH(QString, shown);
    TallForm f(true);
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    QLabel* value = f.value;
    SetFormText(value, "1");
    QCoreApplication::processEvents();
    f.scroll->ensureWidgetVisible(f.last);
    QCoreApplication::processEvents();
    QVERIFY(value->visibleRegion().isEmpty());
    for (const QString& v : values) SetFormText(value, v.toStdString());
    if (!setText.isNull()) value->setText(setText);
    f.scroll->ensureWidgetVisible(f.first);
    QTRY_COMPARE(zelvo::test::ValueText(value), shown);
    QCoreApplication::processEvents();
    // Painted as a label that was given the text while in view.
    TallForm seen(false);
    QVERIFY(QTest::qWaitForWindowExposed(&seen.view));
    QLabel* value2 = seen.value;
    SetFormText(value2, "1");
    for (const QString& v : values) SetFormText(value2, v.toStdString());
    if (!setText.isNull()) value2->setText(setText);
    QCoreApplication::processEvents();
    QCOMPARE(value->size(), value2->size());
    QCOMPARE(value->grab().toImage(), value2->grab().toImage());
    // In view, a new value shows at once.
    SetFormText(value, "4");
    QCOMPARE(zelvo::test::ValueText(value), QStringLiteral("4"));
  }

  // A form's group box looks as QGroupBox does (within one step of a colour
  // channel), after every change of size, title, state or font, with its
  // values painted again over it.
  void formGroupBoxPaintsAsQGroupBox() {
    QWidget host;
    auto* row = new QHBoxLayout(&host);
    QGroupBox* plain = new QGroupBox(QStringLiteral("Navigation Solution"), &host);
    QGroupBox* cached = new CFormGroupBox(QStringLiteral("Navigation Solution"), &host);
    std::array<QLabel*, 2> values{};
    for (int i = 0; i < 2; ++i) {
      QGroupBox* box = i == 0 ? plain : cached;
      auto* grid = new QGridLayout(box);
      grid->addWidget(new QLabel(QStringLiteral("Latitude:"), box), 0, 0);
      values[static_cast<std::size_t>(i)] = FormLabel(box, 1);
      grid->addWidget(values[static_cast<std::size_t>(i)], 0, 1);
      box->setFixedSize(280, 120);
      row->addWidget(box);
    }
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const auto same = [&](const char* what) {
      for (QLabel* v : values) v->repaint();  // paints the box under the value
      const QImage want = plain->grab().toImage();
      const QImage got = cached->grab().toImage();
      QCOMPARE(got.size(), want.size());
      // The frame's soft edges are drawn onto a transparent picture first:
      // blending it over the background may round one step otherwise.
      int worst = 0;
      const QImage a = want.convertToFormat(QImage::Format_ARGB32);
      const QImage b = got.convertToFormat(QImage::Format_ARGB32);
      for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
          const QRgb p = a.pixel(x, y);
          const QRgb q = b.pixel(x, y);
          worst = std::max({worst, qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)),
                            qAbs(qBlue(p) - qBlue(q)), qAbs(qAlpha(p) - qAlpha(q))});
        }
      QVERIFY2(worst <= 1, qPrintable(QStringLiteral("%1: off by %2").arg(what).arg(worst)));
    };
    same("first paint");
    for (const char* t : {"47.3769012", "-1234567.89", "0"})
      for (QLabel* v : values) SetFormText(v, t);
    same("values changed");
    for (QGroupBox* b : {plain, cached}) b->setFixedSize(330, 140);
    same("resized");
    for (QGroupBox* b : {plain, cached}) b->setTitle(QStringLiteral("Geodetic Navigation"));
    same("title changed");
    for (QGroupBox* b : {plain, cached}) b->setEnabled(false);
    same("disabled");
    for (QGroupBox* b : {plain, cached}) {
      b->setEnabled(true);
      b->setCheckable(true);
      b->setChecked(false);
    }
    same("checkable");
    QFont bigger = plain->font();
    bigger.setPointSizeF(bigger.pointSizeF() * 1.5);
    for (QGroupBox* b : {plain, cached}) b->setFont(bigger);
    same("font");
  }

  // A value label set through SetFormText keeps the width of the widest
  // text it has shown, so a value that fits leaves the form's layout alone,
  // yet every text is shown whole, the text stays where an unfixed label
  // drew it in its cell (left, right or centred), the row below does not
  // move into it, and another font sizes it anew.
  void valueLabelShowsEveryTextWhole_data() {
    QTest::addColumn<int>("align");
    QTest::addColumn<bool>("monospace");
    QTest::addColumn<int>("minimumWidth");
    QTest::addColumn<QStringList>("texts");
    const QStringList growAndShrink = {
        QStringLiteral("1"),
        QStringLiteral("47.3769012"),
        QStringLiteral("0"),
        QStringLiteral("Valid Fix, 3-D, DR off (0x0204)"),
        QString(),
        QStringLiteral("x"),
        QStringLiteral("Valid Fix, 3-D, DR off (0x0204) and then some more"),
    };
    const QStringList lines = {QStringLiteral("one"), QStringLiteral("two\nlines"),
                               QStringLiteral("three"), QStringLiteral("a\nb\nc")};
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    QTest::newRow("left, grows and shrinks") << left << false << 0 << growAndShrink;
    QTest::newRow("left, minimum 120") << left << false << 120 << growAndShrink;
    QTest::newRow("right-aligned")
        << int(Qt::AlignRight | Qt::AlignVCenter) << false << 0 << growAndShrink;
    QTest::newRow("centred, fixed font") << int(Qt::AlignCenter) << true << 0 << growAndShrink;
    QTest::newRow("lines of text") << left << true << 60 << lines;
  }
  void valueLabelShowsEveryTextWhole() {
    QFETCH(int, align);
    QFETCH(bool, monospace);
    QFETCH(int, minimumWidth);
    QFETCH(QStringList, texts);
    // The form with the value label, and the same form with a plain QLabel
    // in its place: where the plain label draws its text is where the
    // value's text belongs.
    struct Form {
      QWidget host;
      QGridLayout* grid = new QGridLayout(&host);
      QLabel* value = nullptr;
      QLabel* below = nullptr;
      void Build(QLabel* v, int align, int minimumWidth) {
        value = v;
        grid->addWidget(new QLabel(QStringLiteral("Caption:"), &host), 0, 0);
        value->setAlignment(Qt::Alignment(align));
        if (minimumWidth > 0) value->setMinimumWidth(minimumWidth);
        grid->addWidget(value, 0, 1);
        below = new QLabel(QStringLiteral("Next row"), &host);
        grid->addWidget(below, 1, 0, 1, 2);
        grid->setColumnStretch(1, 1);
        grid->setRowStretch(2, 1);
        host.resize(900, 300);
        host.show();
      }
      void Settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        grid->activate();
      }
    } form, twin;
    form.Build(FormLabel(&form.host, 7, monospace), align, minimumWidth);
    auto* plain = new QLabel(&twin.host);
    SetUpLike(*plain, monospace, 0);
    twin.Build(plain, align, minimumWidth);
    QVERIFY(QTest::qWaitForWindowExposed(&form.host));
    QLabel* value = form.value;

    QSize widest = value->sizeHint();
    const auto check = [&](const QString& t) {
      form.Settle();
      twin.Settle();
      QCOMPARE(zelvo::test::ValueText(value), t);
      const QSize need = plain->sizeHint();
      QVERIFY2(value->width() >= need.width() && value->height() >= need.height(),
               qPrintable(QStringLiteral("%1 shown at %2x%3, needs %4x%5")
                              .arg(t)
                              .arg(value->width())
                              .arg(value->height())
                              .arg(need.width())
                              .arg(need.height())));
      QVERIFY(form.grid->cellRect(0, 1).contains(value->geometry()));
      const QRect at = value->geometry();
      const QRect want = plain->geometry();
      if ((align & Qt::AlignRight) != 0)
        QCOMPARE(at.right(), want.right());
      else if ((align & Qt::AlignHCenter) != 0)
        QVERIFY(qAbs(at.center().x() - want.center().x()) <= 1);
      else
        QCOMPARE(at.x(), want.x());
      QVERIFY(qAbs(at.center().y() - want.center().y()) <= 1);
      QCOMPARE(form.below->geometry(), twin.below->geometry());
    };
    for (const QString& t : texts) {
      SetFormText(value, t.toStdString());
      plain->setText(t);
      if (!t.isEmpty()) widest = widest.expandedTo(plain->sizeHint());
      check(t);
      // The label only grows wider: a shorter text keeps the widest width.
      QCOMPARE(value->width(), widest.width());
    }
    QFont bigger = value->font();
    bigger.setPointSizeF(bigger.pointSizeF() * 2);
    value->setFont(bigger);
    plain->setFont(bigger);
    check(texts.last());
    SetFormText(value, texts.first().toStdString());
    plain->setText(texts.first());
    check(texts.first());
  }

  // A text list fed many lines in one delivery keeps exactly the newest 300
  // of everything it was given, in order, both as read from the view and as
  // the list control shows them once the event loop has turned.
  void textListBurstKeepsTheNewestInOrder_data() {
    QTest::addColumn<int>("shownBefore");
    QTest::addColumn<int>("burst");
    QTest::addColumn<bool>("oneText");
    QTest::newRow("empty list, small burst") << 0 << 7 << false;
    QTest::newRow("empty list, burst of exactly 300") << 0 << 300 << false;
    QTest::newRow("empty list, burst over the cap") << 0 << 1000 << false;
    QTest::newRow("full list, one line") << 300 << 1 << false;
    QTest::newRow("partly full, burst pushes old lines out") << 250 << 100 << false;
    QTest::newRow("partly full, burst in one text") << 250 << 100 << true;
    QTest::newRow("full list, burst over the cap in one text") << 300 << 777 << true;
  }
  void textListBurstKeepsTheNewestInOrder() {
    QFETCH(int, shownBefore);
    QFETCH(int, burst);
    QFETCH(bool, oneText);
    CViewOutput v;
    v.resize(300, 200);
    v.show();
    int next = 1;
    for (int i = 0; i < shownBefore; ++i) v.AddText("old " + std::to_string(next++) + "\n");
    QCoreApplication::processEvents();
    QCOMPARE(v.List()->model()->rowCount(), shownBefore);
    const int first = next;
    std::string text;
    for (int i = 0; i < burst; ++i) {
      const std::string line = "line " + std::to_string(next++) + "\n";
      if (oneText)
        text += line;
      else
        v.AddText(line);
    }
    if (oneText) v.AddText(text);

    QStringList expected;
    for (int n = std::max(1, next - CTextListView::kMaxLines); n < next; ++n)
      expected << QStringLiteral("%1 %2").arg(n < first ? "old" : "line").arg(n);
    // The list control shows them once the event loop has turned.
    QAbstractItemModel* model = v.List()->model();
    auto lastShown = [model] {
      const int rows = model->rowCount();
      return rows > 0 ? model->index(rows - 1, 0).data().toString() : QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(lastShown(), expected.last(), 30000);
    QStringList shown;
    for (int r = 0; r < model->rowCount(); ++r) shown << model->index(r, 0).data().toString();
    QCOMPARE(shown, expected);
    QStringList read;
    for (int i = 0; i < v.LineCount(); ++i) read << v.Line(i);
    QCOMPARE(read, expected);
    // The newest line is scrolled into view.
    const QModelIndex last = model->index(model->rowCount() - 1, 0);
    QTRY_VERIFY_WITH_TIMEOUT(v.List()->viewport()->rect().intersects(v.List()->visualRect(last)),
                             30000);
  }

  // Lines read from the view before the event loop turned are there; a
  // clear drops the waiting lines too.
  void textListReadsAndClearsWaitingLines() {
    CViewOutput v;
    v.AddText("a\nb\n");
    QCOMPARE(v.LineCount(), 2);
    QCOMPARE(v.Line(1), QStringLiteral("b"));
    v.AddText("c\n");
    v.Clear();
    QCOMPARE(v.LineCount(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(v.List()->model()->rowCount(), 0);
    v.AddText("d\n");
    QCoreApplication::processEvents();
    QCOMPARE(v.List()->model()->rowCount(), 1);
    QCOMPARE(v.Line(0), QStringLiteral("d"));
  }

  // A strip chart kept inside a view's canvas gets the pixels its lines
  // would have on a picture of the chart's own size: lines leaving the
  // chart (samples out of the scale) are cut at the chart's edges, not the
  // canvas's, at one and two device pixels per pixel, with and without a
  // clip, solid and dotted.
  void chartLinesAreTheChartsOwnPicture_data() {
    QTest::addColumn<qreal>("dpr");
    QTest::addColumn<bool>("clipped");
    QTest::addColumn<int>("penStyle");
    for (const qreal dpr : {1.0, 2.0})
      for (const bool clipped : {false, true})
        for (const int style : {int(Qt::SolidLine), int(Qt::DotLine)})
          QTest::addRow("dpr %g%s%s", dpr, clipped ? ", clipped" : "",
                        style == Qt::DotLine ? ", dotted" : "")
              << dpr << clipped << style;
  }
  void chartLinesAreTheChartsOwnPicture() {
    QFETCH(qreal, dpr);
    QFETCH(bool, clipped);
    QFETCH(int, penStyle);
    const QSize chart(151, 23);
    const QPoint at(37, 41);  // the chart's place in the canvas
    const QRect clip = clipped ? QRect(1, 1, chart.width() - 2, chart.height() - 3) : QRect();
    // Steep and shallow lines inside the chart, lines running far out of it
    // at the top, bottom and sides, straight ones in and out.
    std::vector<QLine> lines;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> x(-40, 190), y(-300, 320), near(-3, 26);
    for (int i = 0; i < 400; ++i) {
      const int x1 = x(rng), x2 = x1 + 1 + static_cast<int>(rng() % 9);
      const bool far = i % 3 == 0;
      lines.emplace_back(x1, far ? y(rng) : near(rng), x2, far ? y(rng) : near(rng));
    }
    lines.emplace_back(20, -500, 20, 600);
    lines.emplace_back(-50, 10, 400, 10);
    lines.emplace_back(5, 2, 13, 19);

    auto image = [dpr](QSize logical, QColor fill) {
      QImage i((QSizeF(logical) * dpr).toSize(), QImage::Format_RGB32);
      i.setDevicePixelRatio(dpr);
      i.fill(fill);
      return i;
    };
    QImage own = image(chart, Qt::white);
    QImage canvas = image(QSize(260, 110), Qt::gray);
    {
      QPainter o(&own);
      QPainter c(&canvas);
      c.translate(at);
      if (clipped) o.setClipRect(clip);
      c.fillRect(QRect(QPoint(0, 0), chart), Qt::white);
      c.setClipRect(clipped ? clip : QRect(QPoint(0, 0), chart));
      CChartLines chartLines;
      int k = 0;
      for (const QLine& l : lines) {
        const QPen pen(QColor::fromHsv((k++ * 37) % 360, 255, 200), 1, Qt::PenStyle(penStyle));
        o.setPen(pen);
        c.setPen(pen);
        o.drawLine(l);
        chartLines.Draw(c, chart, l, clip);
      }
    }
    const QRect device(qRound(at.x() * dpr), qRound(at.y() * dpr), own.width(), own.height());
    QCOMPARE(canvas.copy(device), own);
  }

  // Texts drawn from glyphs or lines shaped once are drawText's at a box's
  // top left and centred in it, in boxes wider and narrower than the text,
  // in regular and bold fonts of 8 to 40 pixels, at one and two device
  // pixels per pixel; their widths are QFontMetrics'.
  void textRunsAreDrawText() {
    const std::vector<std::string> texts = {
        "7",   "12",         "133",       "BF",         "01",   "216",  "N",    "W",   "45",
        "359", "-12",        "1",         "AV",         "Ty 4", "Ty4",  "LT.V", "7,5", "-1.5",
        "1.7", "  7       ", "01       ", "216       ", "45 ",  "-12 ", " 3 1 "};
    for (const qreal dpr : {1.0, 2.0})
      for (const bool bold : {false, true})
        for (int pixels = 8; pixels <= 40; ++pixels) {
          QImage drawn(QSize(200, 60) * dpr, QImage::Format_RGB32);
          drawn.setDevicePixelRatio(dpr);
          QImage runs = drawn;
          QPainter a(&drawn), b(&runs);
          for (QPainter* p : {&a, &b}) {
            p->setFont(ArialFont(pixels, bold));
            p->setPen(Qt::green);
          }
          CTextRuns textRuns;
          const QFontMetrics fm(a.font());
          for (const std::string& t : texts)
            for (const int extra : {-3, 0, 1, 2, 5, 8}) {
              const QString text = QString::fromStdString(t);
              const QRect box(3, 2, fm.horizontalAdvance(text) + extra, fm.height() + extra);
              for (const bool centred : {false, true}) {
                drawn.fill(Qt::black);
                runs.fill(Qt::black);
                if (centred) {
                  a.drawText(box, Qt::AlignCenter, text);
                  textRuns.DrawCentred(b, box, t);
                } else {
                  a.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
                  textRuns.Draw(b, box, t);
                }
                QVERIFY2(drawn == runs,
                         qPrintable(QStringLiteral("%1 at %2 px%3, %4 wider, dpr %5%6")
                                        .arg(text)
                                        .arg(pixels)
                                        .arg(bold ? " bold" : "")
                                        .arg(extra)
                                        .arg(dpr)
                                        .arg(centred ? ", centred" : "")));
              }
              QCOMPARE(textRuns.Width(a.font(), t), fm.horizontalAdvance(text));
            }
        }
  }

  // The strip charts' bars and zero lines written pixel by pixel are the
  // painter's lines: vertical ones of every length (reversed, one pixel,
  // running out of the clip at either end) and dotted or solid horizontal
  // ones cut at the clip's sides.
  void chartPixelsAreThePaintersLines() {
    const QRect clip(1, 1, 120, 20);
    const QPoint at(13, 7);
    QImage drawn(160, 40, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    QImage written = drawn;
    QPainter p(&drawn);
    p.translate(at);
    p.setClipRect(clip);
    CChartPixels pixels(written, at, clip);
    QVERIFY(pixels.Usable());
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> x(-5, 130), y(-60, 80), near(-2, 23), length(0, 9);
    for (int i = 0; i < 600; ++i) {
      const QColor colour = QColor::fromHsv((i * 47) % 360, 255, 220);
      const int x1 = x(rng);
      if (i % 2 == 0) {
        const int y1 = i % 4 == 0 ? y(rng) : near(rng), y2 = i % 3 == 0 ? y(rng) : near(rng);
        p.setPen(QPen(colour, 1));
        p.drawLine(x1, y1, x1, y2);
        pixels.Vertical(x1, y1, y2, colour.rgba());
      } else {
        const int len = length(rng), y1 = near(rng);
        const QPen pen(colour, 1, i % 3 == 0 ? Qt::SolidLine : Qt::DotLine);
        p.setPen(pen);
        p.drawLine(x1, y1, x1 + len, y1);
        pixels.Horizontal(x1, y1, CChartPixels::Pattern(len, pen), colour.rgba());
      }
    }
    p.end();
    QCOMPARE(written, drawn);
  }

  // The graphic views draw a delivery's messages when they are painted; the
  // picture after a burst of messages is the one painted after each of them:
  // the strip charts moved once per message, the texts, colours and the sky
  // of the last one. The burst is longer than the charts keep messages for
  // a paint, and rows are emptied and filled again on the way.
  void graphicViewsPaintABurstAsEachMessage_data() {
    QTest::addColumn<int>("graphType");
    QTest::newRow("bar graph") << 0;
    QTest::newRow("line graph") << 1;
  }
  void graphicViewsPaintABurstAsEachMessage() {
    QFETCH(int, graphType);
    zelvo::test::TempDir dir;
    CIniFile ini(dir.File("ZelvoDemo.ini"));
    ini.WriteInt("VwSig", "GraphType", graphType);
    ViewEnv env;
    env.ini = &ini;
    std::int64_t ms = 1000;
    env.steadyMs = [&ms] { return ms; };
    env.setPcTime = [] { return false; };

    CViewSignal eachSignal, burstSignal;
    CViewRadar eachRadar, burstRadar;
    CViewZelvoSenseGraph eachSense, burstSense;
    CViewWheeltick eachWheel, burstWheel;
    std::vector<CView*> each = {&eachSignal, &eachRadar, &eachSense, &eachWheel};
    std::vector<CView*> burst = {&burstSignal, &burstRadar, &burstSense, &burstWheel};
    for (CViewSignal* v : {&eachSignal, &burstSignal}) v->SetEnv(env);
    for (CViewWheeltick* v : {&eachWheel, &burstWheel}) v->SetEnv(env);
    for (CViewRadar* v : {&eachRadar, &burstRadar}) v->SetEnv(env);
    for (auto* views : {&each, &burst})
      for (CView* v : *views) {
        v->resize(520, 260);
        v->show();
        v->OnInitialUpdate();
        v->OnUpdate(kHintSourceOpened, nullptr);
      }
    QCOMPARE(eachSignal.grab().toImage(), burstSignal.grab().toImage());

    const auto messages = SkyMessages(40);
    for (const auto& m : messages) {
      ms += 100;
      for (CView* v : each) {
        v->OnUpdate(kHintMessage, m.get());
        v->grab();  // painted after every message
      }
    }
    for (int k = 0; k < 6; ++k) {
      const auto m = SensorMessage(k);
      for (CView* v : each) {
        v->OnUpdate(kHintMessage, m.get());
        v->grab();
      }
    }
    for (int k = 0; k < 30; ++k) {
      const auto m = WheelTickMessage(k);
      for (CView* v : each) {
        v->OnUpdate(kHintMessage, m.get());
        v->grab();
      }
    }
    ms = 1000;
    for (const auto& m : messages) {
      ms += 100;
      for (CView* v : burst) v->OnUpdate(kHintMessage, m.get());
    }
    for (int k = 0; k < 6; ++k) {
      const auto m = SensorMessage(k);
      for (CView* v : burst) v->OnUpdate(kHintMessage, m.get());
    }
    for (int k = 0; k < 30; ++k) {
      const auto m = WheelTickMessage(k);
      for (CView* v : burst) v->OnUpdate(kHintMessage, m.get());
    }
    // The charts moved: the pictures are not the empty ones.
    const QImage empty = CViewSignal().grab().toImage();
    QVERIFY(eachSignal.grab().toImage() != empty);
    QCOMPARE(burstSignal.Canvas(), eachSignal.Canvas());
    QCOMPARE(burstSignal.grab().toImage(), eachSignal.grab().toImage());
    QCOMPARE(burstRadar.grab().toImage(), eachRadar.grab().toImage());
    QCOMPARE(burstSense.Square(), eachSense.Square());
    QCOMPARE(burstSense.grab().toImage(), eachSense.grab().toImage());
    QVERIFY(eachWheel.grab().toImage() != CViewWheeltick().grab().toImage());
    QCOMPARE(burstWheel.Canvas(), eachWheel.Canvas());
    QCOMPARE(burstWheel.grab().toImage(), eachWheel.grab().toImage());
  }

  // A form fed a burst of messages in one delivery shows the last one's
  // values once the event loop has turned; an initial update after the
  // burst wins over it.
  void formShowsTheLastMessageOfABurst() {
    CViewTiming v;
    v.show();
    v.OnInitialUpdate();
    CData d;
    d.mid = 52;
    for (int k = 0; k < 200; ++k) {
      d.ppsTime = {};
      d.ppsTime.mid = 52;
      d.ppsTime.hour = static_cast<std::uint8_t>(k % 24);
      d.ppsTime.minute = static_cast<std::uint8_t>(k % 60);
      d.ppsTime.second = static_cast<std::uint8_t>((k * 7) % 60);
      d.ppsTime.day = static_cast<std::uint8_t>(1 + k % 28);
      d.ppsTime.month = static_cast<std::uint8_t>(1 + k % 12);
      d.ppsTime.year = static_cast<std::uint16_t>(2000 + k);
      d.ppsTime.utcOffsetInt = static_cast<std::int16_t>(k);
      d.ppsTime.status = static_cast<std::uint8_t>(k % 8);
      v.OnUpdate(kHintMessage, &d);
    }
    zelvo::views::TimingFields last = zelvo::views::TimingFieldsFrom(d.ppsTime);
    // The view writes the date as the locale does.
    last.date =
        zelvo::gui::LocaleDateText(d.ppsTime.year, d.ppsTime.month, d.ppsTime.day).toStdString();
    const std::string zelvo::views::TimingFields::*fields[] = {
        &zelvo::views::TimingFields::time,      &zelvo::views::TimingFields::date,
        &zelvo::views::TimingFields::utcOffset, &zelvo::views::TimingFields::timeValid,
        &zelvo::views::TimingFields::timeKind,  &zelvo::views::TimingFields::utcInfoCurrent};
    QTRY_COMPARE_WITH_TIMEOUT(zelvo::test::ValueText(v.Control(1800)), FormText(last.time), 30000);
    for (int i = 0; i < 6; ++i)
      QCOMPARE(zelvo::test::ValueText(v.Control(1800 + i)), FormText(last.*fields[i]));

    v.OnUpdate(kHintMessage, &d);
    v.OnInitialUpdate();
    QCoreApplication::processEvents();
    for (int i = 0; i < 6; ++i) QCOMPARE(zelvo::test::ValueText(v.Control(1800 + i)), QString());
  }
};

int RunViewUpdatesTest(int argc, char** argv) {
  ViewUpdatesTest t;
  return QTest::qExec(&t, argc, argv);
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return RunViewUpdatesTest(argc, argv);
}

#include "view_updates_test.moc"
