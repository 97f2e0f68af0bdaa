// Helpers of the GUI tests: a prompt that records and answers as told, a
// source that opens without hardware and takes messages from the test, a
// private settings folder, and answering the modal dialogs the program opens.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../core/settings/temp_dir.h"
#include "app/main_frame.h"
#include "app/zelvo_app.h"
#include "messages/cdata.h"
#include "platform/prompt.h"
#include "transport/src_data.h"
#include "transport/src_meas.h"
#include "views/form_view.h"

namespace zelvo::test {

class RecordingPrompt : public IPrompt {
 public:
  struct Call {
    std::string text;
    unsigned flags;
  };
  std::vector<Call> calls;
  std::deque<int> answers;  // kIdOk (or the first button) when none is left

  int MessageBox(const char* text, const char*, unsigned flags) override {
    calls.push_back({text, flags});
    if (answers.empty()) return (flags & kButtonMask) == kYesNo ? kIdYes : kIdOk;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const Call& c : calls) t.push_back(c.text);
    return t;
  }
};

// A source that opens at once, can send, and records what is sent.
class FakeSource : public CSrcData {
 public:
  FakeSource(CSrcMeas* owner, std::vector<std::vector<std::uint8_t>>* sent)
      : CSrcData(owner, "fake"), m_Sent(sent) {}
  bool IsSerialFamily() const override { return true; }
  bool SendData(const std::uint8_t* payload, int length) override {
    if (m_Sent != nullptr) m_Sent->emplace_back(payload, payload + length);
    return true;
  }
  int Close() override {
    closed = true;
    return 1;
  }
  bool closed = false;

 private:
  std::vector<std::vector<std::uint8_t>>* m_Sent;
};

// Runs action on the next modal dialog that opens within ceilingMs (a
// dialog that a command opens only after the receiver has answered wants a
// generous one).
// What a value label shows, or shows as soon as it comes into view; the
// text of any other label.
inline QString ValueText(const QWidget* w) {
  if (const auto* v = qobject_cast<const zelvo::gui::CValueLabel*>(w)) return v->Value();
  if (const auto* l = qobject_cast<const QLabel*>(w)) return l->text();
  return {};
}

inline void OnNextDialog(std::function<void(QDialog*)> action, int ceilingMs = 5000) {
  auto* timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  const int limit = ceilingMs / 10;
  QObject::connect(timer, &QTimer::timeout, [timer, tries, limit, action] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dlg == nullptr && ++*tries < limit) return;
    timer->stop();
    timer->deleteLater();
    if (dlg != nullptr) action(dlg);
  });
  timer->start(10);
}

// Fills a dialog and presses Send; a refused entry cancels, so that the test
// fails instead of hanging.
inline std::function<void(QDialog*)> Fill(std::function<void(QDialog*)> fill) {
  return [fill](QDialog* d) {
    if (fill) fill(d);
    d->accept();
    if (d->result() != QDialog::Accepted) d->reject();
  };
}

// Where the dialogs' pictures go: $ZELVO_ARTIFACTS/dialogs.
inline QString DialogArtifactsDir() {
  const QByteArray env = qgetenv("ZELVO_ARTIFACTS");
  return (env.isEmpty() ? QDir::currentPath() + "/artifacts" : QString::fromLocal8Bit(env)) +
         "/dialogs";
}

// The dialog as a person sees it: NAME.png, or NAME@2x.png at twice the
// pixel density. It fits on a small screen and is at least as large as its
// layout wants.
inline void ShootDialog(QDialog& d, const QString& name) {
  d.show();
  QCoreApplication::processEvents();
  QVERIFY2(d.width() <= 1000 && d.height() <= 740, qPrintable(name));
  QVERIFY2(d.width() >= d.minimumSizeHint().width(), qPrintable(name));
  QVERIFY2(d.height() >= d.minimumSizeHint().height(), qPrintable(name));
  const QPixmap p = d.grab();
  const QString suffix = p.devicePixelRatio() > 1.5 ? "@2x.png" : ".png";
  QDir().mkpath(DialogArtifactsDir());
  QVERIFY(p.save(DialogArtifactsDir() + "/" + name + suffix));
  d.close();
}

inline void RejectNextDialog() {
  OnNextDialog([](QDialog* d) { d->reject(); });
}

// The program on a private settings file, with a recording prompt and fake
// sources.
struct AppFixture {
  TempDir dir;
  RecordingPrompt prompt;
  std::vector<std::vector<std::uint8_t>> sent;
  std::unique_ptr<gui::CZelvoDemoApp> app;

  std::string Ini() const { return dir.File("ZelvoDemo.ini"); }

  // Starts the program; the Data Source Setup dialog of the start-up is
  // cancelled unless askDataSource is false.
  gui::CMainFrame* Start(bool askDataSource = true) {
    app = std::make_unique<gui::CZelvoDemoApp>();
    app->SetPrompt(&prompt);
    app->SetPortEnumerator([] { return std::optional<std::vector<std::string>>(); });
    app->SetSourceFactory([this](const SourceSpec&, CSrcMeas* owner) {
      return std::unique_ptr<CSrcData>(new FakeSource(owner, &sent));
    });
    if (askDataSource) RejectNextDialog();
    app->InitInstance(Ini(), askDataSource);
    return app->MainFrame();
  }

  // Deletes frames closed since the last call.
  static void Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
};

}  // namespace zelvo::test
