// Units and formats of the form views and the wording of the lists that
// the program writes itself: dates in the locale's short form with the whole
// year, the navigation view's captions following the protocol, the GPS-UTC
// offset as a value with its unit, the Message Rate list in one form.
#include <QComboBox>
#include <QGridLayout>
#include <QListView>
#include <QtTest>
#include <cstring>
#include <memory>

#include "dialogs/dlg_msg_rate.h"
#include "gui_test_util.h"
#include "messages/cdata.h"
#include "views/locale_date.h"
#include "views/view.h"
#include "views/view_geod.h"
#include "views/view_nav.h"
#include "views/view_timing.h"

using namespace zelvo::gui;

namespace {

void FeedText(CView& view, CData& store, const char* text) {
  store.mid = 255;
  store.SetTextSource(0);
  store.SetText(text, static_cast<int>(std::strlen(text)));
  view.OnUpdate(kHintMessage, &store);
}

// The caption left of a value label on the same line, as laid out.
QString CaptionOf(QLabel* value) {
  QWidget* window = value->window();
  if (!window->isVisible()) {
    window->resize(900, 700);
    window->show();
  }
  QCoreApplication::processEvents();
  const QPoint at = value->mapTo(window, QPoint(0, value->height() / 2));
  QLabel* best = nullptr;
  int bestX = -1;
  for (QLabel* l : value->parentWidget()->findChildren<QLabel*>()) {
    if (l == value || !l->isVisible()) continue;
    const QPoint p = l->mapTo(window, QPoint(0, 0));
    if (at.y() < p.y() || at.y() > p.y() + l->height() || p.x() >= at.x()) continue;
    if (p.x() > bestX) {
      best = l;
      bestX = p.x();
    }
  }
  return best != nullptr ? best->text() : QString();
}

}  // namespace

class ViewFormatsTest : public QObject {
  Q_OBJECT
 private slots:
  void localeDates_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("text");
    QTest::newRow("US month first, whole year") << "en_US" << 2025 << 6 << 1 << "6/1/2025";
    QTest::newRow("British day first") << "en_GB" << 2025 << 6 << 1 << "01/06/2025";
    QTest::newRow("German dots, whole year") << "de_DE" << 1999 << 12 << 31 << "31.12.1999";
    QTest::newRow("ISO order") << "sv_SE" << 2026 << 12 << 14 << "2026-12-14";
    QTest::newRow("nothing received yet") << "en_US" << 0 << 0 << 0 << "0000-00-00";
    QTest::newRow("no such day") << "de_DE" << 2025 << 2 << 30 << "2025-02-30";
  }
  void localeDates() {
    QFETCH(QString, locale);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QString, text);
    QCOMPARE(LocaleDateText(year, month, day, QLocale(locale)), text);
  }

  // The PPS time's date and the geodetic UTC in the one date form; the
  // GPS-UTC offset without a row of zeros.
  void timingAndGeodeticDatesFollowTheLocale() {
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    auto store = std::make_unique<CData>();
    store->mid = 52;
    store->ppsTime.hour = 9;
    store->ppsTime.minute = 5;
    store->ppsTime.second = 3;
    store->ppsTime.day = 1;
    store->ppsTime.month = 6;
    store->ppsTime.year = 2025;
    store->ppsTime.utcOffsetInt = 18;
    CViewTiming timing;
    timing.OnUpdate(kHintMessage, store.get());
    QTRY_COMPARE_WITH_TIMEOUT(zelvo::test::ValueText(timing.Control(1801)),
                              QStringLiteral("01.06.2025"), 10000);
    QCOMPARE(zelvo::test::ValueText(timing.Control(1802)), QStringLiteral("18 s"));
    QCOMPARE(CaptionOf(timing.Control(1802)), QStringLiteral("UTC Offset:"));
    // Another locale, or another day, writes the date again.
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    timing.OnUpdate(kHintMessage, store.get());
    QTRY_COMPARE_WITH_TIMEOUT(zelvo::test::ValueText(timing.Control(1801)),
                              QStringLiteral("01/06/2025"), 10000);
    store->ppsTime.day = 2;
    timing.OnUpdate(kHintMessage, store.get());
    QTRY_COMPARE_WITH_TIMEOUT(zelvo::test::ValueText(timing.Control(1801)),
                              QStringLiteral("02/06/2025"), 10000);
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));

    store->mid = 41;
    store->geodNav.utcYear = 2025;
    store->geodNav.utcMonth = 6;
    store->geodNav.utcDay = 1;
    store->geodNav.utcHour = 23;
    store->geodNav.utcMinute = 4;
    store->geodNav.utcSecond = 5678;
    CViewGeod geod;
    geod.OnUpdate(kHintMessage, store.get());
    QTRY_COMPARE_WITH_TIMEOUT(zelvo::test::ValueText(geod.Control(1563)),
                              QStringLiteral("UTC: 01.06.2025 23:04:05.678"), 10000);
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    geod.OnUpdate(kHintMessage, store.get());
    QTRY_COMPARE_WITH_TIMEOUT(zelvo::test::ValueText(geod.Control(1563)),
                              QStringLiteral("UTC: 01/06/2025 23:04:05.678"), 10000);
    QLocale::setDefault(before);
  }

  // Binary: the solution's ellipsoidal height and the GPS time of week;
  // NMEA: the height above mean sea level and the UTC time of day. Latitude
  // and longitude to seven decimals, the DOP named.
  void navigationCaptionsFollowTheProtocol() {
    auto store = std::make_unique<CData>();
    CViewNav nav;
    nav.SetTarget(8);
    store->mid = 2;
    store->measNav.x = 4193800;
    store->measNav.y = 687000;
    store->measNav.z = 4733000;
    store->measNav.mode1 = 4;
    store->measNav.tow = 12345678;
    nav.OnUpdate(kHintMessage, store.get());
    QTRY_COMPARE_WITH_TIMEOUT(zelvo::test::ValueText(nav.Control(1210)),
                              QStringLiteral("123456.78 s"), 10000);
    QCOMPARE(CaptionOf(nav.Control(1214)), QStringLiteral("Altitude (ellipsoidal):"));
    QCOMPARE(CaptionOf(nav.Control(1210)), QStringLiteral("GPS TOW:"));
    QCOMPARE(CaptionOf(nav.Control(1207)), QStringLiteral("HDOP:"));
    QVERIFY(zelvo::test::ValueText(nav.Control(1214)).endsWith(QStringLiteral(" m")));
    QVERIFY2(QRegularExpression(QStringLiteral("^-?\\d+\\.\\d{7}\u00B0$"))
                 .match(zelvo::test::ValueText(nav.Control(1212)))
                 .hasMatch(),
             qPrintable(zelvo::test::ValueText(nav.Control(1212))));

    FeedText(nav, *store, "$GPGGA,123519.25,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47");
    FeedText(nav, *store, "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39");
    QTRY_COMPARE_WITH_TIMEOUT(zelvo::test::ValueText(nav.Control(1210)),
                              QStringLiteral("12:35:19.25"), 10000);
    QCOMPARE(CaptionOf(nav.Control(1210)), QStringLiteral("UTC:"));
    QCOMPARE(CaptionOf(nav.Control(1214)), QStringLiteral("Altitude (MSL):"));
    QCOMPARE(zelvo::test::ValueText(nav.Control(1214)), QStringLiteral("545 m"));
    QCOMPARE(zelvo::test::ValueText(nav.Control(1212)), QStringLiteral("48.1173000\u00B0"));
  }

  // Every entry in the one form "MID (0xMID) words"; the entry that sends
  // the same message as an earlier one is not offered, and a stored choice
  // of it opens on the earlier one.
  void messageRateListInOneForm() {
    zelvo::test::RecordingPrompt prompt;
    CDlgMsgRate d(prompt);
    auto* combo = d.findChild<QComboBox*>(QStringLiteral("message"));
    QVERIFY(combo != nullptr);
    QCOMPARE(combo->count(), 50);
    auto* list = qobject_cast<QListView*>(combo->view());
    QVERIFY(list != nullptr);
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
      if (!list->isRowHidden(i)) shown << combo->itemText(i);
    QCOMPARE(shown.size(), 49);
    QCOMPARE(shown.count(QStringLiteral("020 (0x14) Test Mode 3/4")), 1);
    const QRegularExpression form(QStringLiteral("^\\d{3} \\(0x[0-9A-F]{2}\\) [A-Z0-9][^_]*$"));
    for (const QString& s : shown) QVERIFY2(form.match(s).hasMatch(), qPrintable(s));
    QCOMPARE(combo->itemText(17), QStringLiteral("021 (0x15) Net Assist Req"));
    QCOMPARE(combo->itemText(39), QStringLiteral("043 (0x2B) CMD Param"));
    QCOMPARE(combo->itemText(48), QStringLiteral("052 (0x34) PPS Time"));
    QCOMPARE(combo->itemText(47), QStringLiteral("051 (0x33) Zelvo Nav Notification"));
  }
};

QTEST_MAIN(ViewFormatsTest)
#include "view_formats_test.moc"
