// Preferences reached from the running program (the periodic
// re-initialisation and the simulator remote control's menu item), and
// Select Target Software when no family has been chosen yet.
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include "app/command_ids.h"
#include "app/target_software.h"
#include "dialogs/dlg_preferences.h"
#include "gui_test_util.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "transport/send_path.h"

using namespace zelvo::gui;
using zelvo::test::AppFixture;
using zelvo::test::OnNextDialog;

namespace {

template <class T>
T* Child(QObject* parent, const char* name) {
  T* c = parent->findChild<T*>(QString::fromLatin1(name));
  if (c == nullptr) qWarning("no child %s", name);
  return c;
}

QMenu* TopMenu(CMainFrame* f, const QString& title) {
  for (QAction* a : f->menuBar()->actions())
    if (a->menu() != nullptr && a->text() == title) return a->menu();
  return nullptr;
}

// The Setup menu's items as the user sees them when it opens.
QStringList OpenedItems(QMenu* menu) {
  QMetaObject::invokeMethod(menu, "aboutToShow");
  QStringList texts;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) texts << a->text();
  return texts;
}

void WriteSettings(const AppFixture& fx, const char* section, const char* key,
                   const std::string& value) {
  CIniFile ini(fx.Ini());
  zelvo::PrepareIniFile(ini, nullptr);
  ini.WriteString(section, key, value);
}

}  // namespace

class PreferencesTest : public QObject {
  Q_OBJECT
 private slots:
  void cleanup() { AppFixture::Settle(); }

  // Off by default; Save stores the interval and the switch, and the
  // program follows both at once: the receiver control's interval and the
  // item on the Setup menu, which opens the remote-control dialog.
  void reinitialisationAndSimulatorRemoteControlFollowPreferences() {
    AppFixture fx;
    CMainFrame* f = fx.Start(false);
    QVERIFY(f != nullptr);
    QCOMPARE(zelvo::ReceiverControl()->ReinitIntervalSeconds(), 0);
    QMenu* setup = TopMenu(f, QStringLiteral("&Setup"));
    QVERIFY(setup != nullptr);
    const QString simItem = QStringLiteral("&Setup Spirent STR4500");
    QVERIFY(!OpenedItems(setup).contains(simItem));

    auto preferences = [&](int interval, bool showSim) {
      bool seen = false;
      OnNextDialog([&](QDialog* d) {
        auto* spin = Child<QSpinBox>(d, "reinitInterval");
        auto* sim = Child<QCheckBox>(d, "showSimRemote");
        if (spin == nullptr || sim == nullptr) return d->reject();
        seen = true;
        spin->setValue(interval);
        sim->setChecked(showSim);
        d->accept();
        if (d->isVisible()) d->reject();
      });
      f->OnCommand(cmd::kPreferences);
      QVERIFY(seen);
    };
    // The dialog opens on the defaults.
    bool defaults = false;
    OnNextDialog([&](QDialog* d) {
      defaults = Child<QSpinBox>(d, "reinitInterval")->value() == 0 &&
                 Child<QSpinBox>(d, "reinitInterval")->text() == QStringLiteral("Off") &&
                 !Child<QCheckBox>(d, "showSimRemote")->isChecked();
      d->reject();
    });
    f->OnCommand(cmd::kPreferences);
    QVERIFY(defaults);

    preferences(30, true);
    QCOMPARE(zelvo::ReceiverControl()->ReinitIntervalSeconds(), 30);
    CIniFile ini(fx.Ini());
    QCOMPARE(ini.GetInt("Preferences", "ReinitInterval", -1), 30);
    QCOMPARE(ini.GetInt("Preferences", "ShowSimRemoteControl", -1), 1);
    const QStringList items = OpenedItems(setup);
    QCOMPARE(items.indexOf(simItem), items.indexOf(QStringLiteral("&Preferences...")) + 1);
    QCOMPARE(items.count(simItem), 1);
    QCOMPARE(OpenedItems(setup).count(simItem), 1);  // opened again: still once

    QString title;
    OnNextDialog([&](QDialog* d) {
      title = d->windowTitle();
      d->reject();
    });
    for (QAction* a : setup->actions())
      if (a->text() == simItem) a->trigger();
    QCOMPARE(title, QStringLiteral("Spirent Simulator Setup using TCP Remote Control"));

    preferences(0, false);
    QCOMPARE(zelvo::ReceiverControl()->ReinitIntervalSeconds(), 0);
    QVERIFY(!OpenedItems(setup).contains(simItem));
    fx.app->ExitInstance();
  }

  // What the settings file holds applies from the start; a value beyond the
  // range that the dialog offers is kept inside it.
  void storedPreferencesApplyAtStart_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("interval");
    QTest::newRow("ten minutes") << "600" << 600;
    QTest::newRow("negative") << "-5" << 0;
    QTest::newRow("beyond a day") << "999999" << zelvo::CPreferencesSettings::kMaxReinitInterval;
    QTest::newRow("not a number") << "often" << 0;
  }
  void storedPreferencesApplyAtStart() {
    QFETCH(QString, stored);
    QFETCH(int, interval);
    AppFixture fx;
    WriteSettings(fx, "Preferences", "ReinitInterval", stored.toStdString());
    WriteSettings(fx, "Preferences", "ShowSimRemoteControl", "1");
    CMainFrame* f = fx.Start(false);
    QCOMPARE(zelvo::ReceiverControl()->ReinitIntervalSeconds(), interval);
    QVERIFY(OpenedItems(TopMenu(f, QStringLiteral("&Setup")))
                .contains(QStringLiteral("&Setup Spirent STR4500")));
    int shown = -1;
    OnNextDialog([&](QDialog* d) {
      shown = Child<QSpinBox>(d, "reinitInterval")->value();
      d->reject();
    });
    f->OnCommand(cmd::kPreferences);
    QCOMPARE(shown, interval);
    fx.app->ExitInstance();
  }

  // The first start without a stored family: the prompt that the serial
  // source raises cannot be left by Escape or the window's close, only by
  // a choice, which the program takes (the ZelvoDR menu for family 10).
  void targetSoftwarePromptNeedsAChoice() {
    AppFixture fx;
    WriteSettings(fx, "SWSelection", "SWSelectionNumber", "0");
    CMainFrame* f = fx.Start(false);
    zelvo::IReceiverControl* control = zelvo::ReceiverControl();
    QVERIFY(control->WantsTargetPrompt());
    bool stayed = false;
    bool closeButton = true;
    bool done = false;
    OnNextDialog([&](QDialog* d) {
      closeButton = d->windowFlags().testFlag(Qt::WindowCloseButtonHint);
      QTest::keyClick(d, Qt::Key_Escape);
      d->close();
      QCoreApplication::processEvents();
      stayed = d->isVisible();
      Child<QRadioButton>(d, "target10")->click();
      QPushButton* ok = nullptr;
      for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->text().remove('&') == QStringLiteral("OK")) ok = b;
      if (ok != nullptr) ok->click();
      if (d->isVisible()) d->reject();
      done = true;
    });
    control->ShowTargetPrompt();
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    QVERIFY(stayed);
    QVERIFY(!closeButton);
    QCOMPARE(fx.app->Target().Number(), 10);
    QCOMPARE(CIniFile(fx.Ini()).GetInt("SWSelection", "SWSelectionNumber", 0), 10);
    QVERIFY(!control->WantsTargetPrompt());
    QVERIFY(TopMenu(f, QStringLiteral("Zelvo&DR")) != nullptr);
    fx.app->ExitInstance();
  }

  // With a family stored, Escape is Cancel and changes nothing.
  void targetSoftwareEscapeCancelsOnceChosen() {
    AppFixture fx;
    WriteSettings(fx, "SWSelection", "SWSelectionNumber", "9");
    CMainFrame* f = fx.Start(false);
    bool closeButton = false;
    OnNextDialog([&](QDialog* d) {
      closeButton = d->windowFlags().testFlag(Qt::WindowCloseButtonHint) ||
                    !d->windowFlags().testFlag(Qt::CustomizeWindowHint);
      Child<QRadioButton>(d, "target4")->click();
      QTest::keyClick(d, Qt::Key_Escape);
      if (d->isVisible()) d->reject();
    });
    f->OnCommand(cmd::kTargetSw);
    QVERIFY(closeButton);
    QCOMPARE(fx.app->Target().Number(), 9);
    QCOMPARE(CIniFile(fx.Ini()).GetInt("SWSelection", "SWSelectionNumber", 0), 9);
    fx.app->ExitInstance();
  }

  // The dialog for people to look at, at the pixel density of the run.
  void screenshot() {
    AppFixture fx;
    CIniFile ini(fx.Ini());
    zelvo::PrepareIniFile(ini, nullptr);
    ini.WriteString("Preferences", "ReinitInterval", "3600");
    ini.WriteString("Preferences", "ShowSimRemoteControl", "1");
    ini.WriteString("DataSrc", "Src", "1");
    CDlgPreferences dlg(ini, fx.prompt);
    zelvo::test::ShootDialog(dlg, QStringLiteral("preferences"));
  }
};

QTEST_MAIN(PreferencesTest)
#include "preferences_test.moc"
