// The program as a multi-window application: placements brought back onto
// the screen and into the workspace, the main window's first start, minimum
// sizes under Cascade and Tile with every view open, the Window menu, one
// mnemonic per letter in every menu, menu texts in messages, the status
// bar's idle text and connect hint, the Response view brought forward and
// the Error view's choice of errors. Runs at scale 1 and 2 and under a real
// window manager; writes screenshots of the arranged workspace.
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableWidget>
#include <QtTest>
#include <map>
#include <set>

#include "app/command_ids.h"
#include "app/demo_mode.h"
#include "app/feed_doc.h"
#include "app/target_software.h"
#include "app/window_arrange.h"
#include "dialogs/dlg_errors_display.h"
#include "gui_test_util.h"
#include "messages/cdata.h"
#include "settings/settings.h"
#include "views/form_view.h"
#include "views/shared_draw.h"
#include "views/view_env.h"
#include "views/view_error.h"
#include "views/view_link_health.h"
#include "views/view_radar.h"
#include "views/view_signal.h"
#include "views/view_timing.h"
#include "views/view_wheeltick.h"

using namespace zelvo::gui;
using zelvo::test::AppFixture;

namespace {

QString ArtifactFolder() {
  QString dir = qEnvironmentVariable("ZELVO_ARTIFACTS");
  if (dir.isEmpty()) dir = QDir::currentPath() + QStringLiteral("/artifacts");
  dir += QStringLiteral("/window");
  QDir().mkpath(dir);
  return dir;
}

QString Suffix(const QWidget& w) {
  const qreal dpr = w.devicePixelRatioF();
  return dpr == 1.0 ? QString() : QStringLiteral("@%1x").arg(dpr);
}

void WritePlacement(CIniFile& ini, const char* section, int showCmd, QRect r) {
  zelvo::CWindowPlacement p = zelvo::CWindowPlacement::Default(
      r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
  p.showCmd = showCmd;
  p.Save(ini, section);
}

// The settings file with its reset, then the open views.
CIniFile& Prepared(CIniFile& ini, const std::string& openViews) {
  zelvo::PrepareIniFile(ini, nullptr);
  ini.WriteString("Main", "OpenViews", openViews);
  return ini;
}

std::vector<CFrameView*> OpenFrames(const CMainFrame& f) {
  std::vector<CFrameView*> frames;
  for (int i = 0; i < kViewSlotCount; ++i)
    if (i != kSlotConnection && f.SlotFrame(i) != nullptr) frames.push_back(f.SlotFrame(i));
  return frames;
}

QRect Available(const QWidget& w) {
  QScreen* s = w.screen() != nullptr ? w.screen() : QGuiApplication::primaryScreen();
  return s->availableGeometry();
}

// Every open view inside the workspace and no smaller than its minimum.
void CheckArranged(const CMainFrame& f, const char* what) {
  const QRect area = f.Workspace();
  for (CFrameView* v : OpenFrames(f)) {
    const QString name = QStringLiteral("%1: %2 at %3,%4 %5x%6 in %7x%8")
                             .arg(QLatin1String(what), v->windowTitle())
                             .arg(v->x())
                             .arg(v->y())
                             .arg(v->width())
                             .arg(v->height())
                             .arg(area.width())
                             .arg(area.height());
    QVERIFY2(area.contains(v->geometry()), qPrintable(name));
    QVERIFY2(v->width() >= v->MinimumFrameSize().width(), qPrintable(name));
    QVERIFY2(v->height() >= v->MinimumFrameSize().height(), qPrintable(name));
    // The view inside shows at least its own minimum.
    QVERIFY2(v->View()->width() >= v->View()->MinimumViewSize().width(), qPrintable(name));
    QVERIFY2(v->View()->height() >= v->View()->MinimumViewSize().height(), qPrintable(name));
  }
}

// The mnemonic letter of a menu text ("&&" is no mnemonic), lower case, or
// 0 for none.
QChar Mnemonic(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    return text[i + 1].toLower();
  }
  return QChar();
}

// Opens a menu the way the user does (its adjustments run), then collects
// the clashes of its items and, recursively, of its submenus.
void CollectClashes(QMenu* menu, const QString& path, QStringList& clashes) {
  emit menu->aboutToShow();
  std::map<QChar, QString> seen;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator() || !a->isVisible()) continue;
    const QChar m = Mnemonic(a->text());
    if (!m.isNull()) {
      const auto [it, fresh] = seen.emplace(m, a->text());
      if (!fresh)
        clashes << QStringLiteral("%1: \"%2\" and \"%3\"").arg(path, it->second, a->text());
    }
    if (a->menu() != nullptr)
      CollectClashes(a->menu(), path + QStringLiteral(" > ") + a->text(), clashes);
  }
}

// Where a form view hides a value or a button behind a horizontal scroll
// bar or past its right edge: one line per widget, empty when none does.
QStringList HiddenSideways(CFrameView* frame) {
  QStringList hidden;
  auto* scroll = frame->View()->findChild<QScrollArea*>(QStringLiteral("formScroll"));
  if (scroll == nullptr) return hidden;
  const QString title = frame->windowTitle();
  if (scroll->horizontalScrollBar()->isVisible())
    hidden << QStringLiteral("%1: horizontal scroll bar").arg(title);
  QWidget* viewport = scroll->viewport();
  QList<QWidget*> shown;
  for (QLabel* l : scroll->widget()->findChildren<QLabel*>())
    if (qobject_cast<CValueLabel*>(l) != nullptr) shown << l;
  for (QPushButton* b : scroll->widget()->findChildren<QPushButton*>()) shown << b;
  for (QWidget* w : shown) {
    if (!w->isVisibleTo(scroll->widget())) continue;
    const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
    if (r.left() < 0 || r.right() >= viewport->width())
      hidden << QStringLiteral("%1: %2 \"%3\" at x %4..%5 of %6")
                    .arg(title, w->objectName(),
                         qobject_cast<QLabel*>(w) != nullptr
                             ? qobject_cast<QLabel*>(w)->text()
                             : qobject_cast<QPushButton*>(w)->text())
                    .arg(r.left())
                    .arg(r.right())
                    .arg(viewport->width());
  }
  return hidden;
}

CData ErrorMessage(unsigned id) {
  CData d;
  d.mid = 10;
  d.error.errorId = static_cast<std::uint16_t>(id);
  d.error.count = 0;
  return d;
}

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT
 private slots:
  void cleanup() { AppFixture::Settle(); }

  // A placement written on a larger screen (or at another scale) comes back
  // inside this one; a window collapsed below its minimum gets its default
  // size; a view saved off the workspace is moved into it.
  void placementsAreClampedIntoTheScreenAndTheWorkspace() {
    AppFixture fx;
    {
      CIniFile ini(fx.Ini());
      Prepared(ini, "10100010000000000000");
      WritePlacement(ini, "Main", 1, QRect(300, 200, 2048, 1464));
      WritePlacement(ini, "VwSig", 1, QRect(1500, 900, 452, 350));  // off to the bottom right
      WritePlacement(ini, "VwRad", 1, QRect(40, 30, 100, 24));      // collapsed to a title
      WritePlacement(ini, "VwErr", 1, QRect(-300, -200, 5000, 4000));
    }
    CMainFrame* f = fx.Start(false);
    const QRect available = Available(*f);
    QTRY_VERIFY2(available.contains(f->frameGeometry()),
                 qPrintable(QStringLiteral("main window %1,%2 %3x%4")
                                .arg(f->frameGeometry().x())
                                .arg(f->frameGeometry().y())
                                .arg(f->frameGeometry().width())
                                .arg(f->frameGeometry().height())));
    QVERIFY2(!f->isMaximized(), "a stored placement is the user's: no maximising");
    QVERIFY(f->width() > 1000 && f->height() > 600);
    CheckArranged(*f, "restored");
    if (QTest::currentTestFailed()) return;

    CFrameView* radar = f->SlotFrame(kSlotRadar);
    QCOMPARE(radar->size(), radar->DefaultFrameSize());
    QCOMPARE(radar->pos(), QPoint(40, 30));
    const QRect area = f->Workspace();
    CFrameView* signal = f->SlotFrame(kSlotSignal);
    QCOMPARE(signal->size(), QSize(452, 350));
    QCOMPARE(signal->geometry().bottomRight(), area.bottomRight());
    QCOMPARE(f->SlotFrame(kSlotError)->geometry(), area);

    // What is saved is what is shown, so it comes back the same.
    const QRect before = f->geometry();
    const QRect signalBefore = signal->geometry();
    fx.app->ExitInstance();
    f = fx.Start(false);
    QTRY_COMPARE(f->geometry().size(), before.size());
    QCOMPARE(f->SlotFrame(kSlotSignal)->geometry(), signalBefore);
  }

  // The first start opens maximised; afterwards the window comes back where
  // the user left it.
  void mainWindowOpensMaximisedFirstAndThenAsLeft() {
    AppFixture fx;
    CMainFrame* f = fx.Start(false);
    QTRY_VERIFY(f->isMaximized());
    f->showNormal();
    QTRY_VERIFY(!f->isMaximized());
    f->setGeometry(QRect(QPoint(120, 90), QSize(900, 640)));
    QTRY_COMPARE(f->size(), QSize(900, 640));
    const QPoint at = f->pos();
    fx.app->ExitInstance();
    CIniFile ini(fx.Ini());
    QCOMPARE(ini.GetInt("Main", "WplShowCmd", 0), 1);

    f = fx.Start(false);
    QTRY_COMPARE(f->size(), QSize(900, 640));
    QVERIFY(!f->isMaximized());
    QTRY_COMPARE(f->pos(), at);
  }

  // A maximised main window with six tiled views, through the settings file
  // and back: the window maximised again (show command 3 stored) and every
  // view exactly where it was, though the views open before the window has
  // its maximised size. The same again after the user moved one view and
  // made another larger.
  void maximisedLayoutComesBackExactly() {
    AppFixture fx;
    {
      CIniFile ini(fx.Ini());
      // Signal, map, radar, navigation, DGPS and timing.
      Prepared(ini, "11100001101000000000");
    }
    CMainFrame* f = fx.Start(false);
    QTRY_VERIFY(f->isMaximized());
    QTRY_VERIFY(f->Workspace().width() > 1200 && f->Workspace().height() > 700);
    QCOMPARE(static_cast<int>(OpenFrames(*f).size()), 6);
    f->OnCommand(cmd::kWindowTile);
    CheckArranged(*f, "tile");
    if (QTest::currentTestFailed()) return;

    const auto geometries = [](const CMainFrame& frame) {
      std::map<int, QRect> g;
      for (int i = 0; i < kViewSlotCount; ++i)
        if (CFrameView* v = frame.SlotFrame(i); v != nullptr && i != kSlotConnection)
          g[i] = v->geometry();
      return g;
    };
    const auto describe = [](const std::map<int, QRect>& g) {
      QStringList parts;
      for (const auto& [slot, r] : g)
        parts << QStringLiteral("%1:%2,%3 %4x%5")
                     .arg(slot)
                     .arg(r.x())
                     .arg(r.y())
                     .arg(r.width())
                     .arg(r.height());
      return parts.join(QLatin1Char(' '));
    };
    for (int round = 0; round < 2; ++round) {
      const std::map<int, QRect> before = geometries(*f);
      fx.app->ExitInstance();
      {
        CIniFile ini(fx.Ini());
        QCOMPARE(ini.GetInt("Main", "WplShowCmd", 0), zelvo::CWindowPlacement::kShowMaximized);
      }
      f = fx.Start(false);
      QTRY_VERIFY(f->isMaximized());
      QTRY_VERIFY2(geometries(*f) == before,
                   qPrintable(QStringLiteral("round %1: %2, was %3")
                                  .arg(round)
                                  .arg(describe(geometries(*f)), describe(before))));
      CheckArranged(*f, "restored");
      if (QTest::currentTestFailed()) return;
      // The user's own changes are what the second round keeps.
      f->SlotFrame(kSlotRadar)->move(f->SlotFrame(kSlotRadar)->pos() + QPoint(-7, 5));
      CFrameView* nav = f->SlotFrame(kSlotNav);
      const QSize smaller = (nav->size() - QSize(11, 13)).expandedTo(nav->MinimumFrameSize());
      nav->resize(smaller);
      QTRY_COMPARE(nav->size(), smaller);
    }
  }

  // Every view open, then Tile and Cascade: no view below its minimum, none
  // outside the workspace, tiles without overlap, every cascaded title bar
  // in view. Screenshots of both for people to look at.
  void cascadeAndTileKeepEveryViewWholeAndInside() {
    AppFixture fx;
    {
      CIniFile ini(fx.Ini());
      Prepared(ini, std::string(kViewSlotCount, '1'));
    }
    CMainFrame* f = fx.Start(false);
    f->App().Target().SetNumber(4);  // a ZelvoDR receiver: every view exists
    if (f->SlotFrame(kSlotWheeltick) == nullptr) f->ToggleView(kSlotWheeltick);
    QTRY_VERIFY(f->isMaximized());
    // The maximised size arrives from the window system.
    QTRY_VERIFY(f->Workspace().width() > 1200 && f->Workspace().height() > 700);
    // Every view but the hidden connection view.
    QCOMPARE(static_cast<int>(OpenFrames(*f).size()), kViewSlotCount - 1);

    f->OnCommand(cmd::kWindowTile);
    CheckArranged(*f, "tile");
    if (QTest::currentTestFailed()) return;
    const std::vector<CFrameView*> frames = OpenFrames(*f);
    for (std::size_t i = 0; i < frames.size(); ++i)
      for (std::size_t j = i + 1; j < frames.size(); ++j)
        QVERIFY2(!frames[i]->geometry().intersects(frames[j]->geometry()),
                 qPrintable(frames[i]->windowTitle() + QStringLiteral(" / ") +
                            frames[j]->windowTitle()));
    QTest::qWait(0);
    QVERIFY(f->grab().save(ArtifactFolder() + QStringLiteral("/tile%1.png").arg(Suffix(*f))));

    f->OnCommand(cmd::kWindowCascade);
    CheckArranged(*f, "cascade");
    if (QTest::currentTestFailed()) return;
    // Each title bar's top-left corner is its own.
    std::set<std::pair<int, int>> corners;
    for (CFrameView* v : frames) corners.insert({v->x(), v->y()});
    QCOMPARE(corners.size(), frames.size());
    QVERIFY(f->grab().save(ArtifactFolder() + QStringLiteral("/cascade%1.png").arg(Suffix(*f))));

    // The arranged sizes are what the views keep.
    fx.app->ExitInstance();
    CIniFile ini(fx.Ini());
    for (const char* section : {"VwRad", "VwSig", "VwNav", "VwGeod"}) {
      const auto p = zelvo::CWindowPlacement::Restore(ini, section);
      QVERIFY(p.has_value());
      QVERIFY2(p->normalR - p->normalL > 150 && p->normalB - p->normalT > 150, section);
    }
  }

  // Every view open and tiled on a 1600 x 1000 desktop, the form views
  // showing values as wide as a receiver's: each form lays its fields out
  // in as many columns as its tile holds, so no value and no button is
  // behind a horizontal scroll bar or cut off at the right; Link Health
  // shows the main source's 10 s column. Pictures of the tiled workspace.
  void tiledFormsShowEveryValue() {
    AppFixture fx;
    {
      CIniFile ini(fx.Ini());
      Prepared(ini, std::string(kViewSlotCount, '1'));
    }
    CMainFrame* f = fx.Start(false);
    f->App().Target().SetNumber(4);  // a ZelvoDR receiver: every view exists
    if (f->SlotFrame(kSlotWheeltick) == nullptr) f->ToggleView(kSlotWheeltick);
    QTRY_VERIFY(f->isMaximized());
    QTRY_VERIFY(f->Workspace().width() > 1200 && f->Workspace().height() > 700);
    // Values of a receiver's width in every empty value field.
    for (CFrameView* v : OpenFrames(*f))
      for (CValueLabel* l : v->View()->findChildren<CValueLabel*>())
        if (l->text().isEmpty()) l->SetValue(QStringLiteral("-2712345.123"));
    QCoreApplication::processEvents();
    f->OnCommand(cmd::kWindowTile);
    CheckArranged(*f, "tile");
    if (QTest::currentTestFailed()) return;
    const auto hidden = [f] {
      QStringList all;
      for (CFrameView* v : OpenFrames(*f)) all << HiddenSideways(v);
      return all;
    };
    QTRY_VERIFY2(hidden().isEmpty(), qPrintable(hidden().join(QLatin1Char('\n'))));
    // Narrow forms show their fields one under the other, wide ones side
    // by side.
    CFrameView* nav = f->SlotFrame(kSlotNav);
    nav->resize(nav->MinimumFrameSize());
    QTRY_VERIFY2(HiddenSideways(nav).isEmpty(), qPrintable(HiddenSideways(nav).join(' ')));
    const QLabel* lat = nav->View()->findChild<QLabel*>(QStringLiteral("ctl1212"));
    const QLabel* mode = nav->View()->findChild<QLabel*>(QStringLiteral("ctl1206"));
    QTRY_VERIFY(mode->mapTo(nav, QPoint(0, 0)).y() > lat->mapTo(nav, QPoint(0, 0)).y());
    nav->resize(QSize(900, nav->height()));
    QTRY_COMPARE(mode->mapTo(nav, QPoint(0, 0)).y(), lat->mapTo(nav, QPoint(0, 0)).y());
    f->OnCommand(cmd::kWindowTile);

    auto* health = qobject_cast<CViewLinkHealth*>(f->SlotView(kSlotLinkHealth));
    QVERIFY(health != nullptr);
    auto* counters = health->findChild<QTableWidget*>(QStringLiteral("counters"));
    QTRY_VERIFY2(counters->columnViewportPosition(1) >= 0 &&
                     counters->columnViewportPosition(1) + counters->columnWidth(1) <=
                         counters->viewport()->width(),
                 qPrintable(QStringLiteral("10 s column at %1 + %2 of %3")
                                .arg(counters->columnViewportPosition(1))
                                .arg(counters->columnWidth(1))
                                .arg(counters->viewport()->width())));
    const QWidget* scroll =
        health->findChild<QScrollArea*>(QStringLiteral("formScroll"))->viewport();
    QVERIFY(counters->mapTo(scroll, QPoint(counters->viewport()->width(), 0)).x() <=
            scroll->width());

    QTest::qWait(0);
    const QString dir = ArtifactFolder() + QStringLiteral("/../views");
    QDir().mkpath(dir);
    QVERIFY(f->grab().save(dir + QStringLiteral("/tiled%1.png").arg(Suffix(*f))));
  }

  // A form whose values grow past the widest it had shown while another
  // window covers it, or while it is minimised: its window takes the new
  // minimum, so that once uncovered or restored the newest values show
  // whole, none behind a horizontal scroll bar, and the window stays inside
  // the workspace.
  void coveredOrMinimisedFormShowsItsNewestValuesWhole_data() {
    QTest::addColumn<bool>("minimised");
    QTest::newRow("covered") << false;
    QTest::newRow("minimised") << true;
  }
  void coveredOrMinimisedFormShowsItsNewestValuesWhole() {
    QFETCH(bool, minimised);
    AppFixture fx;
    {
      CIniFile ini(fx.Ini());
      // Geodetic and PPS Timing.
      Prepared(ini, "00000000011");
    }
    CMainFrame* f = fx.Start(false);
    QTRY_VERIFY(f->Workspace().width() > 1200 && f->Workspace().height() > 700);
    CFrameView* timing = f->SlotFrame(kSlotTiming);
    CFrameView* geod = f->SlotFrame(kSlotGeod);
    QVERIFY(timing != nullptr && geod != nullptr);
    // PPS Timing at its smallest at the workspace's right edge, nothing
    // shown yet; the geodetic view over its right half.
    timing->resize(timing->MinimumFrameSize());
    timing->move(f->Workspace().width() - timing->width(), 0);
    geod->move(timing->x() + timing->width() / 2, 0);
    geod->raise();
    if (minimised) timing->showMinimized();
    QCoreApplication::processEvents();
    const QSize before = timing->MinimumFrameSize();

    CData d;
    d.mid = 52;
    d.ppsTime = {};
    d.ppsTime.mid = 52;
    d.ppsTime.hour = 12;
    d.ppsTime.day = 1;
    d.ppsTime.month = 6;
    d.ppsTime.year = 2025;
    d.ppsTime.utcOffsetInt = 18;
    d.ppsTime.status = 7;  // valid, UTC, UTC information current
    for (int k = 0; k < 3; ++k) {
      d.ppsTime.second = static_cast<std::uint8_t>(k);
      timing->View()->Document()->UpdateAllViews(kHintMessage, &d);
      QCoreApplication::processEvents();
    }
    auto* view = qobject_cast<CViewTiming*>(timing->View());
    QVERIFY(view != nullptr);
    QTRY_COMPARE(zelvo::test::ValueText(view->Control(1804)), QStringLiteral("UTC Time Reported"));
    QCOMPARE(zelvo::test::ValueText(view->Control(1800)), QStringLiteral("12:00:02"));

    if (minimised) timing->showNormal();
    timing->raise();
    QTRY_VERIFY2(HiddenSideways(timing).isEmpty(),
                 qPrintable(HiddenSideways(timing).join(QLatin1Char('\n'))));
    QVERIFY(timing->MinimumFrameSize().width() > before.width());
    QVERIFY(timing->width() >= timing->MinimumFrameSize().width());
    QVERIFY2(f->Workspace().contains(timing->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                         .arg(timing->x())
                                                                         .arg(timing->y())
                                                                         .arg(timing->width())
                                                                         .arg(timing->height())));
  }

  // Fields in as many columns as the width holds: at every width each
  // caption sits beside its value on one row, nothing overlaps or leaves
  // the form, the fields keep their reading order (down the columns, or
  // along the rows), a wide field spans the width below the others, and the
  // height asked for the width is the height used.
  void formColumnsKeepEveryFieldWholeAtEveryWidth_data() {
    QTest::addColumn<bool>("rowMajor");
    QTest::newRow("down the columns") << false;
    QTest::newRow("along the rows") << true;
  }
  void formColumnsKeepEveryFieldWholeAtEveryWidth() {
    QFETCH(bool, rowMajor);
    QWidget form;
    auto* fields = new CFormColumns(&form);
    fields->SetRowMajor(rowMajor);
    std::vector<std::pair<QLabel*, QLabel*>> pairs;
    for (int i = 0; i < 9; ++i) {
      auto* caption = new QLabel(QStringLiteral("Field %1 caption:").arg(i), &form);
      QLabel* value = FormLabel(&form, 100 + i);
      fields->AddField(caption, value);
      SetValueText(value, QString(i % 3 == 0 ? 14 : 6, QLatin1Char('8')));
      pairs.emplace_back(caption, value);
    }
    QLabel* wide = FormLabel(&form, 200);
    fields->AddWideField(new QLabel(QStringLiteral("Wide:"), &form), wide);
    SetValueText(wide, QStringLiteral("a wide value"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const int narrowest = fields->minimumSize().width();
    int columnsBefore = 0;
    for (const int width :
         {narrowest, narrowest + 40, 2 * narrowest + 30, 3 * narrowest, 10 * narrowest}) {
      const QString at = QStringLiteral("width %1").arg(width);
      // Laid out over the width (wider than any screen, too).
      const QRect area(0, 0, width, fields->heightForWidth(width));
      fields->setGeometry(area);
      const int columns = fields->Columns();
      QVERIFY2(columns >= columnsBefore && columns <= 9, qPrintable(at));
      columnsBefore = columns;
      std::vector<QRect> all;
      for (std::size_t i = 0; i < pairs.size(); ++i) {
        const QRect c = pairs[i].first->geometry();
        const QRect v = pairs[i].second->geometry();
        QVERIFY2(c.center().y() == v.center().y() || qAbs(c.center().y() - v.center().y()) <= 1,
                 qPrintable(at));
        QVERIFY2(c.right() < v.left(), qPrintable(at));
        all.push_back(c);
        all.push_back(v);
        if (i == 0) continue;
        const QRect before = pairs[i - 1].second->geometry();
        const bool sameColumn = v.left() == before.left();
        const bool nextColumn = v.left() > before.left();
        if (rowMajor)
          QVERIFY2((v.top() == before.top() && nextColumn) || v.top() > before.bottom(),
                   qPrintable(at));
        else
          QVERIFY2((sameColumn && v.top() > before.bottom()) || nextColumn, qPrintable(at));
      }
      all.push_back(wide->geometry());
      for (std::size_t i = 0; i < all.size(); ++i) {
        QVERIFY2(area.contains(all[i]), qPrintable(at));
        for (std::size_t j = i + 1; j < all.size(); ++j)
          QVERIFY2(!all[i].intersects(all[j]), qPrintable(at));
      }
      for (const auto& p : pairs)
        QVERIFY2(wide->y() > p.second->geometry().bottom(), qPrintable(at));
    }
    QCOMPARE(columnsBefore, 9);
    fields->setGeometry(QRect(0, 0, narrowest, fields->heightForWidth(narrowest)));
    QCOMPARE(fields->Columns(), 1);
  }

  // The first screen of the demo: its four text views share the whole work
  // area of the maximised main window (not the quarter of the window's size
  // before it was maximised), and keep sharing it until the user moves one.
  void demoTextViewsShareTheWholeWorkArea() {
    zelvo::test::TempDir dir;
    zelvo::test::RecordingPrompt prompt;
    CDemoMode demo;
    QVERIFY2(demo.Prepare(dir.Path()), demo.Error().c_str());
    {
      CZelvoDemoApp app;
      app.SetPrompt(&prompt);
      app.SetPortEnumerator([] { return std::optional<std::vector<std::string>>(); });
      QVERIFY(app.InitInstance(demo.IniPath(), false));
      CMainFrame& f = *app.MainFrame();
      demo.Start(app);
      QTRY_VERIFY(f.isMaximized());
      const QWidget* area = f.MdiArea()->viewport();
      QTRY_VERIFY(area->width() > 1200 && area->height() > 700);
      const auto covered = [&f] {
        QRect all;
        for (int slot : {kSlotOutput, kSlotResponse, kSlotDebug, kSlotError})
          all |= f.SlotFrame(slot)->geometry();
        return all;
      };
      QTRY_COMPARE(covered(), area->rect());
      for (int slot : {kSlotOutput, kSlotResponse, kSlotDebug, kSlotError}) {
        const QRect r = f.SlotFrame(slot)->geometry();
        QVERIFY(r.width() >= area->width() / 2 && r.height() >= area->height() / 2);
        for (int other : {kSlotOutput, kSlotResponse, kSlotDebug, kSlotError})
          QVERIFY(other == slot || !r.intersects(f.SlotFrame(other)->geometry()));
      }
      // Moved by the user, a view stays where it was put.
      CFrameView* debug = f.SlotFrame(kSlotDebug);
      debug->move(debug->pos() + QPoint(10, 10));
      const QRect moved = debug->geometry();
      f.showNormal();
      QTRY_VERIFY(!f.isMaximized());
      QTest::qWait(0);
      QCOMPARE(debug->geometry(), moved);
      app.ExitInstance();
    }
    demo.Stop();
  }

  // The arrangements as computed, for workspaces where they are tight.
  void arrangementsHoldMinimumsInTightWorkspaces_data() {
    QTest::addColumn<QSize>("workspace");
    QTest::addColumn<int>("count");
    QTest::addColumn<QSize>("minimum");
    QTest::newRow("one") << QSize(800, 600) << 1 << QSize(300, 200);
    QTest::newRow("eighteen small") << QSize(1600, 880) << 18 << QSize(220, 150);
    QTest::newRow("nearly full") << QSize(960, 640) << 9 << QSize(300, 200);
    QTest::newRow("wide minimums") << QSize(1200, 800) << 6 << QSize(590, 120);
  }
  void arrangementsHoldMinimumsInTightWorkspaces() {
    QFETCH(QSize, workspace);
    QFETCH(int, count);
    QFETCH(QSize, minimum);
    std::vector<QSize> minimums(static_cast<std::size_t>(count), minimum);
    // One window asks for more than the others.
    minimums[0] = minimum + QSize(20, 30);
    const QRect area(QPoint(0, 0), workspace);
    for (const auto& rects :
         {TileLayout(minimums, workspace), CascadeLayout(minimums, workspace, 26, 20)}) {
      QCOMPARE(static_cast<int>(rects.size()), count);
      for (std::size_t i = 0; i < rects.size(); ++i) {
        QVERIFY2(area.contains(rects[i]), qPrintable(QStringLiteral("window %1").arg(i)));
        QVERIFY(rects[i].width() >= minimums[i].width());
        QVERIFY(rects[i].height() >= minimums[i].height());
      }
    }
    // Where one run holds them all, each cascaded window lies one step below
    // and right of the one before, so that every title shows.
    const std::vector<QRect> cascade = CascadeLayout(minimums, workspace, 26, 20);
    for (std::size_t i = 1; i < cascade.size(); ++i) {
      QVERIFY(cascade[i].top() > cascade[i - 1].top());
      QVERIFY(cascade[i].left() > cascade[i - 1].left());
    }
    // Tiles share the workspace out: the whole width of the first row is
    // used.
    const std::vector<QRect> tiles = TileLayout(minimums, workspace);
    int right = 0;
    for (const QRect& r : tiles) right = std::max(right, r.left() + r.width());
    QCOMPARE(right, workspace.width());
  }

  // Windows of mixed minimums (those of every view) on desktops where no
  // arrangement in columns holds them: the tiles go in rows, or in bands
  // with short windows stacked beside tall ones, each window whole, inside,
  // and none over another. The second mix is every view of a ZelvoDR
  // receiver (22) with their minimums before the forms that scroll asked
  // for less height.
  void tileFitsACrowdedMixOfMinimums_data() {
    QTest::addColumn<QSize>("workspace");
    QTest::addColumn<QList<QSize>>("minimums");
    const QList<QSize> twenty = {{398, 274}, {455, 203}, {178, 198}, {208, 124}, {208, 124},
                                 {208, 124}, {208, 124}, {288, 188}, {288, 188}, {288, 188},
                                 {288, 188}, {288, 188}, {208, 124}, {398, 178}, {176, 188},
                                 {288, 188}, {208, 178}, {398, 274}, {348, 248}, {328, 198}};
    const QList<QSize> everyView = {{398, 292}, {416, 266}, {178, 198}, {208, 124}, {208, 124},
                                    {208, 124}, {208, 124}, {282, 168}, {419, 168}, {315, 168},
                                    {423, 168}, {280, 168}, {208, 124}, {398, 178}, {149, 168},
                                    {324, 168}, {208, 178}, {398, 292}, {375, 248}, {328, 198},
                                    {288, 168}, {330, 168}};
    QTest::newRow("twenty, offscreen") << QSize(1596, 916) << twenty;
    QTest::newRow("twenty, window manager") << QSize(1600, 901) << twenty;
    QTest::newRow("every view, offscreen") << QSize(1596, 916) << everyView;
    QTest::newRow("every view, window manager") << QSize(1600, 901) << everyView;
    QTest::newRow("every view, short desktop") << QSize(1596, 880) << everyView;
  }
  void tileFitsACrowdedMixOfMinimums() {
    QFETCH(QSize, workspace);
    QFETCH(QList<QSize>, minimums);
    const std::vector<QSize> asked(minimums.begin(), minimums.end());
    const std::vector<QRect> rects = TileLayout(asked, workspace);
    const QRect area(QPoint(0, 0), workspace);
    QCOMPARE(rects.size(), asked.size());
    for (std::size_t i = 0; i < rects.size(); ++i) {
      const QString what = QStringLiteral("window %1").arg(i);
      QVERIFY2(area.contains(rects[i]), qPrintable(what));
      QVERIFY2(rects[i].width() >= asked[i].width(), qPrintable(what));
      QVERIFY2(rects[i].height() >= asked[i].height(), qPrintable(what));
      for (std::size_t j = i + 1; j < rects.size(); ++j)
        QVERIFY2(!rects[i].intersects(rects[j]), qPrintable(what));
    }
    // The same arrangement every time.
    QCOMPARE(TileLayout(asked, workspace), rects);
  }

  void windowMenuListsTheOpenViewsWithTheActiveOneChecked() {
    AppFixture fx;
    {
      CIniFile ini(fx.Ini());
      Prepared(ini, "0010101");  // Radar, Response, Error
    }
    CMainFrame* f = fx.Start(false);
    f->MdiArea()->setActiveSubWindow(f->SlotFrame(kSlotResponse));
    QMenu* window = f->TopMenu(5);
    emit window->aboutToShow();
    QStringList texts;
    QString checked;
    for (QAction* a : window->actions()) {
      if (a->objectName().startsWith(QLatin1String("window"))) {
        texts << a->text();
        if (a->isChecked()) checked = a->text();
      }
    }
    QCOMPARE(texts,
             (QStringList{QStringLiteral("&1 Radar View"), QStringLiteral("&2 Response View"),
                          QStringLiteral("&3 Error View")}));
    QCOMPARE(checked, QStringLiteral("&2 Response View"));

    // Choosing an entry activates its view, also from minimised.
    f->SlotFrame(kSlotError)->showMinimized();
    window->findChild<QAction*>(QStringLiteral("window3"))->trigger();
    QCOMPARE(f->MdiArea()->activeSubWindow(), f->SlotFrame(kSlotError));
    QVERIFY(!f->SlotFrame(kSlotError)->isMinimized());

    // A closed view leaves the list.
    f->ToggleView(kSlotRadar);
    AppFixture::Settle();
    emit window->aboutToShow();
    texts.clear();
    for (QAction* a : window->actions())
      if (a->objectName().startsWith(QLatin1String("window"))) texts << a->text();
    QCOMPARE(texts,
             (QStringList{QStringLiteral("&1 Response View"), QStringLiteral("&2 Error View")}));
  }

  // Every menu, for every target software (which adds and removes items),
  // with views open so that the Window menu lists them.
  void everyMenuHasOneItemPerMnemonic() {
    AppFixture fx;
    {
      CIniFile ini(fx.Ini());
      Prepared(ini, "1111111000000000000");
    }
    CMainFrame* f = fx.Start(false);
    QStringList clashes;
    for (int t = -1; t <= 14; ++t) {
      f->App().Target().SetNumber(t);
      f->RebuildDrMenu();
      std::map<QChar, QString> top;
      for (QAction* a : f->menuBar()->actions()) {
        if (!a->isVisible()) continue;
        const QChar m = Mnemonic(a->text());
        if (!m.isNull() && !top.emplace(m, a->text()).second)
          clashes << QStringLiteral("T=%1 menu bar: %2").arg(t).arg(a->text());
        if (a->menu() != nullptr)
          CollectClashes(a->menu(), QStringLiteral("T=%1 %2").arg(t).arg(a->text()), clashes);
      }
    }
    QVERIFY2(f->TopMenuCount() >= 6, "the menus were walked");
    clashes.removeDuplicates();
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QLatin1Char('\n'))));
  }

  // Texts made from menu items read as the item does: a doubled "&" is one.
  void menuTextsInMessagesShowAnAmpersandAsOne() {
    AppFixture fx;
    CMainFrame* f = fx.Start(false);
    QCOMPARE(f->CommandLabel(cmd::kSyncProtocolBaud),
             QStringLiteral("Action > Synchronize Protocol & Baud Rate"));
    QCOMPARE(f->CommandLabel(cmd::kOpenDataSource), QStringLiteral("Action > Open Data Source"));
    // The toolbar's tooltip says what the button does, with its key.
    QCOMPARE(f->Action(cmd::kOpenDataSource)->toolTip(),
             QStringLiteral("Open the data source, or close it when it is open (Ctrl+D)"));
  }

  // "Ready" comes back after a tip; after Data Source Setup's OK the idle
  // text says how to connect until the source is open.
  void statusBarKeepsItsIdleTextAndTheConnectHint() {
    AppFixture fx;
    CMainFrame* f = fx.Start(false);
    QCOMPARE(f->StatusText(), QStringLiteral("Ready"));
    QStatusTipEvent tip(QStringLiteral("Opens the data source"));
    QCoreApplication::sendEvent(f, &tip);
    QCOMPARE(f->StatusText(), QStringLiteral("Opens the data source"));
    QStatusTipEvent none{QString()};
    QCoreApplication::sendEvent(f, &none);
    QCOMPARE(f->StatusText(), QStringLiteral("Ready"));

    // Cancel changes nothing.
    zelvo::test::RejectNextDialog();
    f->OnCommand(cmd::kDataSource);
    QCOMPARE(f->StatusText(), QStringLiteral("Ready"));

    // Save stores without connecting: the hint says how.
    zelvo::test::OnNextDialog(
        [](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("save"))->click(); });
    f->OnCommand(cmd::kDataSource);
    const QString hint = QStringLiteral("Press Ctrl+D to open the data source");
    QCOMPARE(f->StatusText(), hint);
    QVERIFY(!f->SourceOpen());
    QCoreApplication::sendEvent(f, &tip);
    QCoreApplication::sendEvent(f, &none);
    QCOMPARE(f->StatusText(), hint);

    f->OnCommand(cmd::kOpenDataSource);
    QVERIFY(f->SourceOpen());
    QCOMPARE(f->StatusText(), QStringLiteral("Ready"));
    f->OnCommand(cmd::kOpenDataSource);
    QCoreApplication::sendEvent(f, &none);
    QCOMPARE(f->StatusText(), QStringLiteral("Ready"));
  }

  // The status bar's message pane has room for a long transient text beside
  // the link field and a long log state: the log state gives way (shortened
  // in the middle, whole in its tooltip), the link field stays whole. On the
  // full 1600-pixel screen and in a main window half as wide.
  void statusBarGivesTheMessagesRoom() {
    AppFixture fx;
    CMainFrame* f = fx.Start(false);
    QTRY_VERIFY(f->isMaximized());
    QTRY_VERIFY(f->width() >= 1500);
    const QString logState = QStringLiteral(
        "Logging to /home/someone/.cache/zelvodemo/sessions/2026-12-14/"
        "a-drive-round-the-lake-with-the-new-antenna.gps until manual stop");
    f->SetStatusText(logState.toUtf8().constData());
    const QString message = QStringLiteral(
        "Target software detected: TGB3 / TGA 3.2 or higher (ZLV-TGA3.2.0_ZELVOSIM-1.0)");
    QStatusBar* bar = f->statusBar();
    auto* link = bar->findChild<QLabel*>(QStringLiteral("LinkPane"));
    auto* log = bar->findChild<QLabel*>(QStringLiteral("LogPane"));
    QVERIFY(link != nullptr && log != nullptr);
    const int chars = bar->fontMetrics().averageCharWidth();
    for (const bool half : {false, true}) {
      if (half) {
        f->showNormal();
        f->resize(800, 600);
        QTRY_COMPARE(f->width(), 800);
      }
      bar->showMessage(message);
      QTRY_COMPARE(f->StatusText(), message);
      // The log state takes what it asks for (up to its cap) once laid out.
      QTRY_COMPARE(log->width(), log->sizeHint().width());
      const auto room = [&] { return std::min(link->x(), log->x()) - 8; };
      const int wanted =
          half ? 55 * chars : bar->fontMetrics().horizontalAdvance(message) + 2 * chars;
      QTRY_VERIFY2(room() >= wanted, qPrintable(QStringLiteral("%1 px for messages of %2 in %3")
                                                    .arg(room())
                                                    .arg(wanted)
                                                    .arg(bar->width())));
      QVERIFY2(link->width() >= link->fontMetrics().horizontalAdvance(link->text()),
               qPrintable(link->text()));
      QVERIFY(log->x() + log->width() <= bar->width());
      QCOMPARE(f->LogPaneText(), logState);
      QVERIFY(bar->grab().save(
          ArtifactFolder() +
          QStringLiteral("/status_bar%1%2.png").arg(half ? "_narrow" : "", Suffix(*f))));
      // Shortened in the window: its tooltip holds the whole text.
      QCOMPARE(log->toolTip(), logState);
    }
  }

  // A poll's answer shows in the Response view: it comes forward, also when
  // it is buried or minimised.
  void pollBringsTheResponseViewForward() {
    AppFixture fx;
    {
      CIniFile ini(fx.Ini());
      Prepared(ini, "1000100");
    }
    CMainFrame* f = fx.Start(false);
    f->OnCommand(cmd::kOpenDataSource);
    QVERIFY(f->SourceOpen());
    CFrameView* response = f->SlotFrame(kSlotResponse);
    for (bool minimised : {false, true}) {
      if (minimised) response->showMinimized();
      f->MdiArea()->setActiveSubWindow(f->SlotFrame(kSlotSignal));
      QVERIFY2(f->MdiArea()->activeSubWindow() != response, minimised ? "minimised" : "buried");
      f->OnCommand(cmd::kPollSwVersion);
      QCOMPARE(f->MdiArea()->activeSubWindow(), response);
      QVERIFY(!response->isMinimized());
    }
    QCOMPARE(f->SlotFrame(kSlotResponse), response);
  }

  // The Error view's context menu leads to "Errors To Display"; a class
  // switched off is no longer shown.
  void errorViewChoosesTheErrorsItShows() {
    CViewError view;
    view.resize(400, 200);
    view.show();
    QMenu* seen = nullptr;
    QStringList items;
    QTimer::singleShot(0, [&] {
      seen = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (seen == nullptr) return;
      QAction* choose = nullptr;
      for (QAction* a : seen->actions()) {
        items << a->text();
        if (a->text().contains(QLatin1String("Errors To Display"))) choose = a;
      }
      zelvo::test::OnNextDialog([](QDialog* d) {
        if (d->windowTitle() == QStringLiteral("Errors To Display"))
          d->findChild<QCheckBox*>(QStringLiteral("show1"))->setChecked(false);  // warnings
        d->accept();
      });
      // Chosen as the user does: the item made current, then Return.
      seen->setActiveAction(choose);
      QTest::keyClick(seen, Qt::Key_Return);
    });
    emit view.List()->customContextMenuRequested(QPoint(10, 10));
    QVERIFY2(seen != nullptr, "a context menu opened");
    QVERIFY2(items.contains(QStringLiteral("&Errors To Display...")), qPrintable(items.join(',')));
    QVERIFY(view.ShowFlags() == (ErrorShowFlags{true, false, true}));

    CData warning = ErrorMessage(4096), notification = ErrorMessage(1), alert = ErrorMessage(8192);
    for (CData* d : {&warning, &notification, &alert}) view.OnUpdate(kHintMessage, d);
    QCOMPARE(view.LineCount(), 2);
  }

  // The graphic views at the sizes their windows may take: the radar in the
  // middle, the signal view's figures inside the view.
  void graphicViewsStayCentredAndUnclipped() {
    zelvo::test::TempDir dir;
    CIniFile ini(dir.File("ZelvoDemo.ini"));
    ViewEnv env;
    env.ini = &ini;
    CViewRadar radar;
    radar.SetEnv(env);
    radar.resize(700, 300);
    radar.show();
    radar.OnInitialUpdate();
    QTRY_COMPARE(radar.Geometry().centre.x, 350);
    QCOMPARE(radar.Geometry().centre.y, 150);
    QVERIFY(radar.minimumWidth() >= zelvo::views::kRadarMinimumSide);

    CViewSignal signal;
    signal.SetEnv(env);
    signal.show();
    for (int w = signal.minimumWidth(); w < 760; w += 23) {
      signal.resize(w, signal.minimumHeight() + w / 4);
      QTRY_COMPARE(signal.Layout().width, w);
      const auto& l = signal.Layout();
      QVERIFY2(l.rows[0].HasChart(), qPrintable(QString::number(w)));
      const QFontMetrics fm(ArialFont(std::max(1, l.scaleFontHeight), false));
      QVERIFY2(l.rows[0].graphRight + fm.horizontalAdvance(QStringLiteral("50")) <= w,
               qPrintable(QString::number(w)));
      QVERIFY2(l.rows[0].h >= 13, "a row holds its text");
    }

    // The wheel-tick graph's range figures ("1000", "-200") stay inside the
    // window: its last pixel column is background at every width.
    CViewWheeltick wheel;
    wheel.SetEnv(env);
    wheel.show();
    wheel.OnInitialUpdate();
    for (int w = wheel.minimumWidth(); w < 700; w += 17) {
      wheel.resize(w, wheel.minimumHeight() + 60);
      QTRY_COMPARE(wheel.Layout().width, w);
      QVERIFY2(wheel.Layout().rows[0].HasChart(), qPrintable(QString::number(w)));
      const QImage canvas = wheel.Canvas().convertToFormat(QImage::Format_RGB32);
      const int x = canvas.width() - 1;
      int dark = 0;
      for (int y = 0; y < canvas.height(); ++y)
        if (qGray(canvas.pixel(x, y)) < 128) ++dark;
      QVERIFY2(dark == 0,
               qPrintable(QStringLiteral("width %1: %2 dark pixels at the edge").arg(w).arg(dark)));
    }
  }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
