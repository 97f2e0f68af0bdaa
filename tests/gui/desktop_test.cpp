// The program on the user's desktop: the views follow the desktop's colours
// (a dark desktop gives dark views) except for the fixed colours of the radar
// and the satellites, and Help > About says where the settings are kept.
#include <QDir>
#include <QPalette>
#include <QtTest>
#include <cstdlib>
#include <filesystem>

#include "app/command_ids.h"
#include "gui_test_util.h"
#include "messages/cdata.h"
#include "settings/inifile.h"
#include "views/view_env.h"
#include "views/view_nav.h"
#include "views/view_radar.h"
#include "views/view_response.h"
#include "views/view_signal.h"

using namespace zelvo::gui;

namespace {

const QColor kGreen(20, 210, 20);
const QColor kDarkBase(0x23, 0x26, 0x29);
const QColor kDarkWindow(0x31, 0x36, 0x3b);
const QColor kLightText(0xef, 0xf0, 0xf1);

// A palette as a dark desktop theme sets it.
QPalette DarkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, kDarkWindow);
  p.setColor(QPalette::WindowText, kLightText);
  p.setColor(QPalette::Base, kDarkBase);
  p.setColor(QPalette::AlternateBase, kDarkWindow);
  p.setColor(QPalette::Text, kLightText);
  p.setColor(QPalette::Button, kDarkWindow);
  p.setColor(QPalette::ButtonText, kLightText);
  p.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
  p.setColor(QPalette::HighlightedText, kLightText);
  return p;
}

// Pixels in rect (logical) of exactly colour c, and of any other colour.
int Count(const QImage& image, const QRect& rect, const QColor& c, bool same) {
  const qreal dpr = image.devicePixelRatio();
  const QRect r = QRectF(QPointF(rect.topLeft()) * dpr, QSizeF(rect.size()) * dpr).toRect();
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (image.valid(x, y) && (image.pixelColor(x, y) == c) == same) ++n;
  return n;
}

// Pixels in rect within 40 of colour c in each channel (smoothed text).
int CountNear(const QImage& image, const QRect& rect, const QColor& c) {
  const qreal dpr = image.devicePixelRatio();
  const QRect r = QRectF(QPointF(rect.topLeft()) * dpr, QSizeF(rect.size()) * dpr).toRect();
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      if (!image.valid(x, y)) continue;
      const QColor p = image.pixelColor(x, y);
      if (std::abs(p.red() - c.red()) < 40 && std::abs(p.green() - c.green()) < 40 &&
          std::abs(p.blue() - c.blue()) < 40)
        ++n;
    }
  return n;
}

// Pixels in rect that are bright (text drawn in a light colour, smoothed).
int CountBright(const QImage& image, const QRect& rect) {
  const qreal dpr = image.devicePixelRatio();
  const QRect r = QRectF(QPointF(rect.topLeft()) * dpr, QSizeF(rect.size()) * dpr).toRect();
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (image.valid(x, y) && image.pixelColor(x, y).lightness() > 180) ++n;
  return n;
}

QString ArtifactFolder() {
  QString dir = qEnvironmentVariable("ZELVO_ARTIFACTS");
  if (dir.isEmpty()) dir = QDir::currentPath() + QStringLiteral("/artifacts");
  dir += QStringLiteral("/desktop");
  QDir().mkpath(dir);
  return dir;
}

QString Suffix(const QWidget& w) {
  const qreal dpr = w.devicePixelRatioF();
  return dpr == 1.0 ? QString() : QStringLiteral("@%1x").arg(dpr);
}

// Sets the application's palette for one scope.
struct PaletteScope {
  explicit PaletteScope(const QPalette& p) : saved(QApplication::palette()) {
    QApplication::setPalette(p);
  }
  ~PaletteScope() { QApplication::setPalette(saved); }
  QPalette saved;
};

}  // namespace

class DesktopTest : public QObject {
  Q_OBJECT
 private slots:
  void cleanup() { zelvo::test::AppFixture::Settle(); }

  void darkDesktopGivesDarkViewsWithTheFixedColoursKept() {
    PaletteScope dark(DarkPalette());
    zelvo::test::TempDir dir;
    CIniFile ini(dir.File("ZelvoDemo.ini"));
    ViewEnv env;
    env.ini = &ini;

    // Signal view: window colour and light labels; the satellite's green
    // stays green.
    CViewSignal signal;
    signal.SetEnv(env);
    signal.resize(560, 320);
    signal.show();
    signal.OnInitialUpdate();
    auto store = std::make_unique<CData>();
    store->mid = 4;
    store->measTracker = {};
    zelvo::TrackerChannel& ch = store->measTracker.ch[0];
    ch.svid = 7;
    ch.azimuth = 60;
    ch.elevation = 90;
    ch.state = 0xBF;
    for (auto& c : ch.cno) c = 41;
    ch.avgCno = 41;
    signal.OnUpdate(kHintMessage, store.get());
    store->mid = 2;
    store->measNav = {};
    store->measNav.prn[0] = 7;
    store->measNav.svsInFix = 1;
    signal.OnUpdate(kHintMessage, store.get());
    QImage img = signal.grab().toImage();
    QVERIFY(img.save(ArtifactFolder() + QStringLiteral("/signal_dark%1.png").arg(Suffix(signal))));
    const auto& rows = signal.Layout().rows;
    const QRect emptyRow(0, rows[1].top + 1, 210, rows[1].h - 2);
    QCOMPARE(Count(img, emptyRow, kDarkBase, false), 0);
    QVERIFY2(CountNear(img, QRect(5, rows[0].top, 200, rows[0].h), kGreen) > 20,
             "the used satellite's row is green");
    QVERIFY2(Count(img, QRect(0, 0, signal.width(), rows[0].top), Qt::white, true) == 0,
             "no white background above the rows");
    QVERIFY2(CountBright(img, QRect(0, 0, signal.width(), rows[0].top)) > 20,
             "labels in the light text colour");

    // A text view: dark list, light text.
    CViewResponse response;
    response.resize(400, 200);
    response.show();
    response.AddText("Software version: ZS-3.88\n");
    // The list takes the line once the event loop has turned.
    QTRY_COMPARE_WITH_TIMEOUT(response.List()->model()->rowCount(), 1, 30000);
    img = response.grab().toImage();
    QVERIFY(
        img.save(ArtifactFolder() + QStringLiteral("/response_dark%1.png").arg(Suffix(response))));
    QVERIFY2(Count(img, QRect(40, 120, 300, 40), kDarkBase, false) == 0, "the list is dark");
    QVERIFY2(CountBright(img, QRect(0, 0, 400, 40)) > 20, "the line in the light text colour");

    // A form view: the window colour behind its fields.
    CViewNav nav;
    nav.resize(600, 400);
    nav.show();
    img = nav.grab().toImage();
    QVERIFY(img.save(ArtifactFolder() + QStringLiteral("/nav_dark%1.png").arg(Suffix(nav))));
    QVERIFY2(Count(img, QRect(0, 0, 600, 400), Qt::white, true) == 0, "no white in the form");
    QVERIFY2(CountBright(img, QRect(0, 0, 600, 400)) < img.width() * img.height() / 20,
             "dark but for the labels");

    // The radar keeps its black.
    CViewRadar radar;
    radar.SetEnv(env);
    radar.resize(330, 200);
    radar.show();
    radar.OnInitialUpdate();
    img = radar.grab().toImage();
    QVERIFY(img.save(ArtifactFolder() + QStringLiteral("/radar_dark%1.png").arg(Suffix(radar))));
    QVERIFY2(Count(img, QRect(230, 20, 60, 60), Qt::black, true) > 1000, "the radar stays black");
    QVERIFY2(Count(img, QRect(5, 20, 50, 160), Qt::black, false) == 0,
             "black beside the centred plot too");
  }

  void aboutNamesTheSettingsFileAndTheFolderForOutputFiles() {
    zelvo::test::AppFixture fx;
    CMainFrame* frame = fx.Start(false);
    QVERIFY(frame != nullptr);
    fx.prompt.calls.clear();
    frame->OnCommand(cmd::kAbout);
    QCOMPARE(fx.prompt.calls.size(), std::size_t{1});
    const std::string text = fx.prompt.calls[0].text;
    QVERIFY2(text.rfind("ZelvoDemo 3.88\n", 0) == 0, text.c_str());
    QVERIFY2(text.find("Settings file:\n" + fx.Ini()) != std::string::npos, text.c_str());
    QVERIFY2(text.find(std::filesystem::current_path().string()) != std::string::npos,
             text.c_str());
    fx.app->ExitInstance();
  }
};

QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
