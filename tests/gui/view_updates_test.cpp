// How views take messages at full line rate without changing what they
// show: value labels size themselves as QLabel does, and a text list fed
// many lines in one delivery keeps exactly the newest ones in order.
#include <QFontDatabase>
#include <QLabel>
#include <QtTest>

#include "views/form_view.h"
#include "views/view_output.h"

using namespace zelvo::gui;

namespace {

// A QLabel set up as the forms set up their value labels.
void SetUpLike(QLabel& l, bool monospace, int minimumWidth) {
  l.setTextFormat(Qt::PlainText);
  l.setTextInteractionFlags(Qt::TextSelectableByMouse);
  if (monospace) l.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  if (minimumWidth > 0) l.setMinimumWidth(minimumWidth);
}

}  // namespace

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
