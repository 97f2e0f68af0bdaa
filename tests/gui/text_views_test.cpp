// The text views: appending and clearing, and the lines each view makes of
// the messages it shows.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QtTest>
#include <cstring>

#include "../core/fakes.h"
#include "platform/host.h"
#include "views/text_lines.h"
#include "views/view_aux_output.h"
#include "views/view_debug.h"
#include "views/view_error.h"
#include "views/view_output.h"
#include "views/view_response.h"

using namespace zelvo::gui;

namespace {

std::unique_ptr<CData> Store(int mid, int sid = 0) {
  auto d = std::make_unique<CData>();
  d->mid = static_cast<std::uint8_t>(mid);
  d->sid = static_cast<std::uint8_t>(sid);
  return d;
}

std::unique_ptr<CData> Text(const char* text, int source) {
  auto d = Store(255);
  d->SetText(text, static_cast<int>(std::strlen(text)));
  d->SetTextSource(static_cast<std::int16_t>(source));
  return d;
}

QStringList Lines(const CTextListView& v) {
  QStringList l;
  for (int i = 0; i < v.LineCount(); ++i) l << v.Line(i);
  return l;
}

// Draws every row as the style does, on the rows' widths of the list's own
// delegate: the picture the text lists showed before they drew rows
// themselves.
class StyleDrawnRows : public CTextLineDelegate {
 public:
  using CTextLineDelegate::CTextLineDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
  }
};

// The list's viewport drawn by its own delegate, then by the style on the
// same rows.
std::pair<QImage, QImage> OwnAndStyleDrawn(CTextListView& v) {
  QAbstractItemView* list = v.List();
  auto* own = qobject_cast<CTextLineDelegate*>(list->itemDelegate());
  // Rows drawn often come from pictures of them.
  QImage drawn;
  for (int i = 0; i < 4; ++i) drawn = list->viewport()->grab().toImage();
  StyleDrawnRows style;
  style.Widen(own->Widest());
  list->setItemDelegate(&style);
  const QImage styled = list->viewport()->grab().toImage();
  list->setItemDelegate(own);
  return {drawn, styled};
}

// A view in a frame of its own, as the program shows it.
template <typename View>
struct Framed {
  QMdiArea area;
  View* view = new View;
  QMdiSubWindow* frame;
  Framed() {
    frame = area.addSubWindow(view);
    view->OnInitialUpdate();
  }
};

}  // namespace

class ViewsTest : public QObject {
  Q_OBJECT
 private slots:
  void addTextSplitsAtNewlines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty middle line") << "a\n\nc" << QStringList{"a", " ", "c"};
    QTest::newRow("trailing newline") << "label\n" << QStringList{"label"};
    QTest::newRow("blank lines") << "\n\n" << QStringList{" ", " "};
    QTest::newRow("no newline") << "one" << QStringList{"one"};
  }
  void addTextSplitsAtNewlines() {
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    CViewOutput v;
    v.AddText(text.toStdString());
    QCOMPARE(Lines(v), lines);
  }

  void listKeepsTheNewest300AndDoubleClickClears() {
    CViewOutput v;
    v.resize(300, 200);
    v.show();
    for (int i = 1; i <= 301; ++i) v.AddText(std::to_string(i) + "\n");
    QCOMPARE(v.LineCount(), 300);
    QCOMPARE(v.Line(0), QStringLiteral("2"));
    QCOMPARE(v.Line(299), QStringLiteral("301"));
    // The newest line is in view once the event loop has turned.
    const QModelIndex last = v.List()->model()->index(299, 0);
    QTRY_VERIFY_WITH_TIMEOUT(v.List()->viewport()->rect().intersects(v.List()->visualRect(last)),
                             30000);

    // A double-click below the items clears the list too.
    QTest::mouseDClick(v.List()->viewport(), Qt::LeftButton, {},
                       v.List()->viewport()->rect().bottomLeft() + QPoint(5, -3));
    QCOMPARE(v.LineCount(), 0);
    v.AddText("again\n");
    QCOMPARE(Lines(v), QStringList{"again"});
  }

  // Rows share one size: a long line must still be reachable when it is not
  // the first, and the scroll range must not follow whichever line is first
  // as the oldest lines are trimmed (the scroll bar would come and go).
  void longLinesStayReachableAndTheRangeHoldsStill() {
    CViewOutput v;
    v.resize(300, 200);
    v.show();
    QScrollBar* h = v.List()->horizontalScrollBar();
    const std::string wide = std::string(200, 'W') + "\n";
    std::string fill;  // enough lines for the vertical scroll bar to show
    for (int i = 0; i < 50; ++i) fill += "line\n";
    v.AddText("short\n" + wide + fill);
    QTRY_VERIFY_WITH_TIMEOUT(h->maximum() > 0 && v.List()->verticalScrollBar()->isVisible(), 30000);
    const int range = h->maximum();
    int changes = 0;
    connect(h, &QScrollBar::rangeChanged, &v, [&] { ++changes; });
    // Deliveries of short lines push the long one out of the list, and a
    // shorter line than before becomes the first, again and again.
    for (int i = 0; i < 40; ++i) {
      std::string batch;
      for (int j = 0; j < 10; ++j) batch += std::string(1 + (i * 7 + j) % 30, 'x') + "\n";
      v.AddText(batch);
      const QModelIndex last = v.List()->model()->index(v.LineCount() - 1, 0);
      QTRY_VERIFY_WITH_TIMEOUT(v.List()->viewport()->rect().intersects(v.List()->visualRect(last)),
                               30000);
    }
    QCOMPARE(v.LineCount(), CTextListView::kMaxLines);
    QVERIFY(!v.Line(0).startsWith('W'));
    QCOMPARE(h->maximum(), range);
    QCOMPARE(changes, 0);
    // Clearing lets the rows narrow again.
    v.Clear();
    v.AddText("short\n");
    QTRY_COMPARE_WITH_TIMEOUT(h->maximum(), 0, 30000);
  }

  // The rows are drawn from only the part of each line in sight; the picture
  // is the style's, pixel for pixel: kerned pairs, Latin-1 letters, a tab,
  // lines ending at, inside and far beyond the viewport's edge, scrolled to
  // the left, the middle and the end of the widest line, a selected row and
  // the current one, a disabled list and one under a style sheet.
  void rowsLookAsTheStyleDrawsThem() {
    CViewOutput v;
    v.resize(320, 260);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    std::string text;
    const char* lines[] = {
        "AVAWAYATAT To Ta Te Yo LT FF WA Pa r. y, 'A' \"V\" ff fi fl ffi",
        "050 (0x32) SBAS Parameters",
        "Wheeltick Data: Data Set 1 --- Valid Bitmap=00111111, Time Tag=1000, Odo "
        "Speed=12.34, Rt Front Wheel=7, Lft Front Wheel=0, Rt. Rear Wheel=0, Lft Rear "
        "Wheel=0, Reverse=0",
        "Gr\xfc\xdf"
        "e \xe4\xf6\xfc \xb5s \xb0"
        "C \xa9 \xd7\xf7 \xbd",
        "col\tafter a tab",
        "$GPGSV,3,1,12,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75  ",
        "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii",
        "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
    };
    for (int i = 0; i < 3; ++i)
      for (const char* line : lines) text += std::string(line) + "\n";
    v.AddText(text);
    const QModelIndex last = v.List()->model()->index(v.LineCount() - 1, 0);
    QTRY_VERIFY_WITH_TIMEOUT(v.List()->viewport()->rect().intersects(v.List()->visualRect(last)),
                             30000);
    QScrollBar* h = v.List()->horizontalScrollBar();
    QVERIFY(h->maximum() > 0);
    const auto same = [&v](const char* what) {
      const auto [drawn, styled] = OwnAndStyleDrawn(v);
      QVERIFY2(drawn == styled, what);
    };
    for (const int at : {0, 1, 37, h->maximum() / 2, h->maximum()}) {
      h->setValue(at);
      same(qPrintable(QStringLiteral("scrolled to %1").arg(at)));
    }
    h->setValue(0);
    {
      // The list as a person sees it: views/text_list.png (@2x at twice the
      // pixel density).
      QString dir = qEnvironmentVariable("ZELVO_ARTIFACTS");
      if (dir.isEmpty()) dir = QDir::currentPath() + QStringLiteral("/artifacts");
      dir += QStringLiteral("/views");
      QDir().mkpath(dir);
      const QPixmap shot = v.grab();
      QVERIFY(shot.save(dir +
                        (shot.devicePixelRatio() > 1.5 ? "/text_list@2x.png" : "/text_list.png")));
    }
    v.List()->setCurrentIndex(v.List()->model()->index(v.LineCount() - 3, 0));
    v.List()->selectionModel()->select(v.List()->model()->index(v.LineCount() - 5, 0),
                                       QItemSelectionModel::Select);
    same("a selected and a current row");
    v.List()->setEnabled(false);
    same("disabled");
    v.List()->setEnabled(true);
    v.List()->setStyleSheet(
        QStringLiteral("QListView::item { color: #a03000; background: #f0f0ff; padding: 3px }"));
    same("items styled by a style sheet");
  }

  // Every line fits its row, so the horizontal scroll bar reaches its end
  // and it is never cut off, also when a line of fewer but wider characters
  // than another comes in the same delivery or after it.
  void everyLineFitsItsRow_data() {
    QTest::addColumn<QStringList>("deliveries");
    const QString narrow(90, 'i');
    const QString wide(40, 'W');
    QTest::newRow("wide after narrow, one delivery") << QStringList{narrow + "\n" + wide + "\n"};
    QTest::newRow("wide before narrow, one delivery") << QStringList{wide + "\n" + narrow + "\n"};
    QTest::newRow("wide in a later delivery") << QStringList{narrow + "\n", "x\n" + wide + "\n"};
    QTest::newRow("kerned pairs") << QStringList{"AVAVAVAVAVAVAVAVAVAV\n", "AAAAAAAAAAAAAAAAAAA\n"};
  }
  void everyLineFitsItsRow() {
    QFETCH(QStringList, deliveries);
    CViewOutput v;
    v.resize(200, 200);
    v.show();
    for (const QString& text : deliveries) {
      v.AddText(text.toStdString());
      QCoreApplication::processEvents();
    }
    QTRY_COMPARE_WITH_TIMEOUT(v.List()->model()->rowCount(), v.LineCount(), 30000);
    QCoreApplication::processEvents();
    const QFontMetricsF metrics(v.List()->font());
    const int margin =
        v.List()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v.List()) + 1;
    for (int i = 0; i < v.LineCount(); ++i) {
      const QRect row = v.List()->visualRect(v.List()->model()->index(i, 0));
      QVERIFY2(row.width() - 2 * margin >= metrics.horizontalAdvance(v.Line(i)),
               qPrintable(v.Line(i)));
    }
    // The end of the widest line comes into the viewport.
    QScrollBar* h = v.List()->horizontalScrollBar();
    h->setValue(h->maximum());
    const QRect first = v.List()->visualRect(v.List()->model()->index(0, 0));
    QVERIFY(first.right() <= v.List()->viewport()->width());
  }

  // A full list moves its lines up as new ones come; a selected line and
  // the current one move with their lines (and drop out with them).
  void selectionFollowsItsLinesInAFullList_data() {
    QTest::addColumn<bool>("select");
    QTest::newRow("selected and current") << true;
    QTest::newRow("current only") << false;
  }
  void selectionFollowsItsLinesInAFullList() {
    QFETCH(bool, select);
    CViewOutput v;
    v.resize(300, 200);
    v.show();
    for (int i = 1; i <= 300; ++i) v.AddText("line " + std::to_string(i) + "\n");
    QCOMPARE(v.LineCount(), 300);
    QAbstractItemModel* model = v.List()->model();
    v.List()->selectionModel()->setCurrentIndex(
        model->index(299, 0),
        select ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate);
    v.AddText("line 301\nline 302\n");
    QCoreApplication::processEvents();
    QCOMPARE(v.List()->currentIndex().data().toString(), QStringLiteral("line 300"));
    QCOMPARE(v.SelectedText(), select ? QStringLiteral("line 300\n") : QString());
    QVERIFY(v.CopySelection() == select);
  }

  // A list that grows by a line per delivery (the Debug view at a real
  // receiver's rate) lays its scroll bars out itself: the vertical bar comes
  // when the lines no longer fit, scrolled to the newest, and goes when the
  // list is cleared, and the window is repainted once per delivery.
  void scrollBarsComeAndGoWithTheLines() {
    Framed<CViewDebug> framed;
    CViewDebug& v = *framed.view;
    framed.area.resize(400, 240);
    framed.frame->resize(300, 180);
    framed.area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&framed.area));
    struct RepaintCounter : QObject {
      int repaints = 0;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::UpdateRequest) ++repaints;
        return false;
      }
    } counter;
    framed.area.installEventFilter(&counter);
    QScrollBar* bar = v.List()->verticalScrollBar();
    const auto settle = [] {
      for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    };
    settle();
    QVERIFY(!bar->isVisible());
    // Only the delivery that brings the vertical bar has its rows laid out
    // again in a second turn.
    int repaintedTwice = 0;
    for (int i = 1; i <= 40; ++i) {
      counter.repaints = 0;
      // The window has a repaint coming for the delivery's other views.
      framed.area.viewport()->update(QRect(0, 0, 1, 1));
      v.AddText("line " + std::to_string(i) + "\n");
      settle();
      QVERIFY(counter.repaints >= 1);
      if (counter.repaints > 1) ++repaintedTwice;
    }
    QVERIFY2(repaintedTwice <= 1, qPrintable(QString::number(repaintedTwice)));
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->value(), bar->maximum());
    v.Clear();
    settle();
    QVERIFY(!bar->isVisible());
    framed.area.removeEventFilter(&counter);
  }

  void outputShowsEveryMessage() {
    CViewOutput v;
    v.OnUpdate(kHintMessage, Store(2).get());
    v.OnUpdate(kHintMessage, Store(200).get());
    v.OnUpdate(kHintSettings, Store(2).get());  // other hints are ignored
    QCOMPARE(Lines(v),
             (QStringList{"002 (0x02) Measured Navigation Data", "200 (0xC8) Unknown MID"}));
  }

  void errorViewShowsItsRangesAndProgramWarnings() {
    CViewError v;
    for (unsigned id : {19u, 4096u, 4110u, 2u, 8195u, 8196u}) {
      auto d = Store(10);
      d->error.errorId = static_cast<std::uint16_t>(id);
      d->error.count = 2;
      d->error.param[0] = 7;
      d->error.param[1] = 3;
      v.OnUpdate(kHintMessage, d.get());
    }
    v.OnUpdate(kHintMessage, Text("Comm: port lost", -1).get());
    v.OnUpdate(kHintMessage, Text("$GPGGA,1", 0).get());
    v.OnUpdate(kHintMessage, Text("aux data", -2).get());
    QCOMPARE(Lines(v),
             (QStringList{"Unknown format: 7 3 0 0 0 0", "Bad parity from SV 07, subframe 3",
                          "Memory test failed at 0x7", "Comm: port lost"}));
  }

  void debugViewShowsReceiverTextAndNamesNmea() {
    Framed<CViewDebug> f;
    QCOMPARE(f.frame->windowTitle(), QStringLiteral("Debug View"));
    f.view->OnUpdate(kHintMessage, Text("$GPRMC,1\r\n", 0).get());
    QCOMPARE(f.frame->windowTitle(), QStringLiteral("Debug View - NMEA"));
    f.view->OnUpdate(kHintMessage, Text("warning", -1).get());   // not here
    f.view->OnUpdate(kHintMessage, Text("from aux", -2).get());  // not here
    auto me = Store(68, 255);
    me->SetText("ME: lock", 8);
    f.view->OnUpdate(kHintMessage, me.get());
    QCOMPARE(f.frame->windowTitle(), QStringLiteral("Debug View"));
    QCOMPARE(Lines(*f.view), (QStringList{"$GPRMC,1  ", "68,255,ME: lock"}));
  }

  void responseLines_data() {
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("mid");
    QTest::addColumn<int>("sid");
    QTest::newRow("6") << "SW Version ZLV-TGA3.2" << 6 << 0;
    QTest::newRow("7") << "Week:1500  TOW:3456  EstGPSTime:3456000 ms  SVCnt:9\n"
                          "Clock Drift:96250 Hz  Clock Bias:4294967295 ns"
                       << 7 << 0;
    QTest::newRow("11") << "Acknowledged MID_PollSWVersion" << 11 << 0;
    QTest::newRow("12") << "Rejected MID_SetMsgRate" << 12 << 0;
    QTest::newRow("48/5") << "DrValidity 3" << 48 << 5;
    QTest::newRow("48/6") << "Gyro Scale Factor Calibration Completed" << 48 << 6;
    QTest::newRow("48/7")
        << "Speed SF: 4.00 (ticks/m) Gyro Bias: 2.50 (V) Gyro SF: 1.25 (mV/(deg/s))" << 48 << 7;
    QTest::newRow("48/14") << "Received SID_DR_PollGenericSensorParamResp" << 48 << 14;
    QTest::newRow("48/1") << "" << 48 << 1;
    QTest::newRow("59/0") << "Bluetooth Address Response: 00:1a:2b:3c:4d:ff" << 59 << 0;
    QTest::newRow("59/1") << "Bluetooth Num Devices Response: 2" << 59 << 1;
    QTest::newRow("96") << "Peek/Poke: Address:0x6000ABCD  = 0xFFFFFFFF" << 96 << 0;
    QTest::newRow("233/254") << "AGC PowerModeStatus: 1 (0 - Normal  1 - Low)" << 233 << 254;
    QTest::newRow("233/255") << "AGC IF BandWidth Mode: 0 (0 - Wide  1- Narrow) " << 233 << 255;
    QTest::newRow("233/1") << "We received a MID_AGC_Control response..." << 233 << 1;
    QTest::newRow("2") << "" << 2 << 0;
  }
  void responseLines() {
    QFETCH(QString, expected);
    QFETCH(int, mid);
    QFETCH(int, sid);
    auto d = Store(mid, sid);
    std::strcpy(d->swVersion, "ZLV-TGA3.2");
    d->clockStatus.week = 1500;
    d->clockStatus.tow = 3456;
    d->clockStatus.estGpsTime = 3456000;
    d->clockStatus.svs = 9;
    d->clockStatus.drift = 96250;
    d->clockStatus.bias = 0xFFFFFFFF;
    d->ack.ackMid = 132;
    d->nak.ackMid = 166;
    d->drValid.validity = 3;
    d->gyrFactCal.status = 2;
    d->drSensParam.speedSf = 4;
    d->drSensParam.gyroBias = 25000;
    d->drSensParam.gyroSf = 1250;
    const std::uint8_t addr[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0xff};
    std::memcpy(d->btAddress.address, addr, 6);
    d->btNumPaired.count = 2;
    d->peekPoke.address = 0x6000ABCD;
    d->peekPoke.value = 0xFFFFFFFF;
    d->agcPowerModeStatus.value = 1;
    d->agcIfBandwidthStatus.value = 0;
    ResponseState state;
    QCOMPARE(QString::fromStdString(ResponseText(*d, state, 8)), expected);
  }

  void responseShowsNavigationParametersAsABlock() {
    auto d = Store(19);
    auto& r = d->rxMgrParams;
    r.subId = 1;
    r.altHoldMode = 2;
    r.altitude = -12;
    r.degradedMode = 9;  // beyond its list: an empty name
    r.elevMask = 75;
    r.dgpsSource = 1;
    r.dgpsMode = 3;
    r.lpMode = 1;
    r.lpOnTime = 200;
    r.lpInterval = 1000;
    r.userTasksEnabled = 0;
    r.apmEnableDuty = 0x80 | 4;
    CViewResponse v;
    v.OnUpdate(kHintMessage, d.get());
    const QStringList lines = Lines(v);
    QCOMPARE(lines.value(0), QStringLiteral("AltMode: never use"));
    QCOMPARE(lines.value(2), QStringLiteral("Altitude: -12"));
    QCOMPARE(lines.value(3), QStringLiteral("DegradedMode: "));
    QCOMPARE(lines.value(10), QStringLiteral("ElevMask: 7.5 deg"));
    QCOMPARE(lines.value(12), QStringLiteral("DGPSSrc: SBAS"));
    QCOMPARE(lines.value(13), QStringLiteral("DGPSMode: mixed"));
    QCOMPARE(lines.value(15),
             QStringLiteral("PulsePower enabled with 200 ms on, 20.000000% duty cycle"));
    QCOMPARE(lines.value(16), QStringLiteral("User tasks disabled"));
    QCOMPARE(lines.value(17), QStringLiteral("MaxAcqTime = 0 ms; MaxOffTime = 0 ms"));
    QCOMPARE(lines.value(18), QStringLiteral("APM Enabled Flag = Enabled"));
    QCOMPARE(lines.value(19), QStringLiteral("APM Power Duty Cycle = 20 %"));
    QVERIFY(!lines.contains(" "));  // no blank line from the block's last newline
  }

  void responseAdcRateAndScale() {
    ResponseState state;
    auto d = Store(45);
    d->adcOdo.sample[9].odoCount = 1000;
    d->adcOdo.sample[9].adc1 = 4095;
    d->adcOdo.sample[9].gpio = 0x0A;
    QCOMPARE(ResponseText(*d, state, 8), std::string("ADC: 2.50V, CNT: 1000 (0Hz), GPIO: 0x0A"));
    d->adcOdo.sample[9].odoCount = 1250;
    d->adcOdo.sample[9].adc1 = 0;
    QCOMPARE(ResponseText(*d, state, 7), std::string("ADC: 1.28V, CNT: 1250 (250Hz), GPIO: 0x0A"));
  }

  void responseBluetoothReports() {
    ResponseState state;
    auto d = Store(59, 2);
    d->btPairedDevice.index = 1;
    for (int i = 0; i < 16; ++i) d->btPairedDevice.linkKey[i] = static_cast<std::uint8_t>(i);
    const std::string paired = ResponseText(*d, state, 13);
    QCOMPARE(paired.substr(0, 36), std::string("Bluetooth Paired Device(1) Address R"));
    QVERIFY(paired.ends_with("LinkKey: 00:01:02:03:04:05:06:07:08:09:0a:0b:0c:0d:0e:0f"));

    d = Store(59, 3);
    std::strcpy(d->btDynParam.localName, "ZelvoLink");
    d->btDynParam.param[35] = 0xBEEF;
    CViewResponse v;
    v.OnUpdate(kHintMessage, d.get());
    const QStringList lines = Lines(v);
    QCOMPARE(lines.size(), 12);
    QCOMPARE(lines.first(), QStringLiteral("---------------------------------------"));
    QCOMPARE(lines[1], QStringLiteral("Bluetooth DynParam Resp (multi-line response):"));
    QVERIFY(lines[4].startsWith("LocalName: ZelvoLink PinKey:  ProductID:"));
    QVERIFY(lines[9].endsWith("EndSignature: 0xbeef"));
    QCOMPARE(lines[10], QStringLiteral("(end Bluetooth DynParam Resp)"));
    QCOMPARE(lines[11], lines[0]);
  }

  void auxViewShowsAuxTextAndLogsWheelTicks() {
    zelvo::test::RecordingLog log;
    ViewServices services;
    services.log = &log;
    CViewAuxOutput v;
    v.SetServices(&services);
    v.OnUpdate(kHintMessage, Text("CLM data", -2).get());
    v.OnUpdate(kHintMessage, Text("$GPGGA", 0).get());  // not here
    auto mmf = Store(172, 80);
    v.OnUpdate(kHintMessage, mmf.get());

    auto d = Store(172, 9);
    auto& w = d->wheelTick;
    w.sensorType = 2;
    w.count = 2;
    w.reverse = 0x8002;  // set 2 in reverse
    w.entry[0].validity = 0x3F;
    w.entry[0].timeTag = 1000;
    w.entry[0].odoSpeed = 1234;
    w.entry[0].wheel[0] = 7;
    w.entry[1].validity = 0x01;
    v.OnUpdate(kHintMessage, d.get());

    const QStringList lines = Lines(v);
    QCOMPARE(lines.value(0), QStringLiteral("CLM data"));
    QCOMPARE(lines.value(1), QStringLiteral("Received MapMatchingFeedback Msg"));
    QVERIFY(lines.value(3).startsWith(
        "Wheeltick Data: Sensor Type=2 wheel speed units are (pulses/sec), Num Data Sets=2, "
        "Reverse Bitmap=1000000000000010, PC Time="));
    QCOMPARE(lines.value(4),
             QStringLiteral("Wheeltick Data: Data Set 1 --- Valid Bitmap=00111111, Time Tag=1000, "
                            "Odo Speed=12.34, Rt Front Wheel=7, Lft Front Wheel=0, Rt. Rear "
                            "Wheel=0, Lft Rear Wheel=0, Reverse=0"));
    QVERIFY(lines.value(5).contains("Odo Speed(Invalid)=0.00, Rt Front Wheel(Invalid)=0"));
    QVERIFY(lines.value(5).endsWith("Reverse=1"));
    // The MMF line and the three wheel-tick lines went to the log as well.
    QCOMPARE(log.lines.size(), std::size_t{4});
    QCOMPARE(log.lines[0], std::string("Received MapMatchingFeedback Msg\n"));
    QCOMPARE(QString::fromStdString(log.lines[2]), lines.value(4) + "\n");
  }
};

int RunViewsTest(int argc, char** argv) {
  ViewsTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "text_views_test.moc"
