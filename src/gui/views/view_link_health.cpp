/*
 * Shows the link counters kept by each open source's CLinkCounters. A table holds totals and
 * recent values for the main source and, when one counts, the auxiliary source. A second table
 * gives message counts and rates per MID, and CByteRateChart draws bytes per second of both
 * sources. A one-second timer calls Refresh, which reads the counters, fills the tables with their
 * models' signals blocked, sizes the counter table to its content and chooses whether the tables
 * sit side by side or stacked. Reset zeroes both sources' counters and refreshes at once.
 */
#include "views/view_link_health.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/feed_doc.h"
#include "messages/catalogue.h"
#include "messages/message_names.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "transport/src_data_serial.h"
#include "transport/src_meas.h"
#include "views/form_view.h"

namespace zelvo::gui {

namespace {

// Row captions indexed by the Row enum. Their order must match it; the static_assert checks only
// the count.
const char* const kRowNames[] = {
    "Bytes",
    "Good frames",
    "NMEA sentences",
    "Bad checksums",
    "Length faults",
    "Tail faults",
    "Broken NMEA lines",
    "Bytes skipped (resync)",
    "Epoch gaps (missed epochs)",
    "Reconnects",
    "Last message",
    "OkToSend",
    "Buffered command bytes",
};
static_assert(std::size(kRowNames) == CViewLinkHealth::kRowCount);

// Room for the counter table with both sources, the MID table beside it and
// the chart below them.
constexpr QSize kContentMinimum(300, 380);

const QColor kMainColour(31, 119, 180);
const QColor kAuxColour(214, 120, 20);

QString Num(std::uint64_t v) {
  return QString::number(v);
}

// A negative age means no message yet; otherwise whole seconds, so 2600 ms reads "3 s ago".
QString Age(std::int64_t ms) {
  if (ms < 0) return QStringLiteral("none yet");
  return QStringLiteral("%1 s ago").arg(static_cast<double>(ms) / 1000.0, 0, 'f', 0);
}

// The message's one name, as the other views show it.
QString MidName(int mid) {
  return QString::fromStdString(MessageDisplayName(mid));
}

QTableWidgetItem* Item(const QString& text, bool right = true) {
  auto* item = new QTableWidgetItem(text);
  // Without ItemIsEditable the cells are read-only.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  item->setTextAlignment(right ? (Qt::AlignRight | Qt::AlignVCenter)
                               : (Qt::AlignLeft | Qt::AlignVCenter));
  return item;
}

// The tables size their rows and columns to their contents, and would do so
// for every text changed: set runs with the table's model quiet, and then
// the whole table is announced as changed once. set changes texts only (no
// rows added or taken away).
template <class Set>
void SetTextsQuietly(QTableWidget* t, Set&& set) {
  QAbstractItemModel* m = t->model();
  {
    const QSignalBlocker quiet(m);
    set();
  }
  // One dataChanged covers the whole table. It is skipped for an empty table, where index(rowCount
  // - 1, ...) would be invalid.
  if (m->rowCount() > 0 && m->columnCount() > 0)
    emit m->dataChanged(m->index(0, 0), m->index(m->rowCount() - 1, m->columnCount() - 1));
}

void Compact(QTableWidget* t) {
  t->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Rows are at least one line of text plus 4 pixels high.
  t->verticalHeader()->setMinimumSectionSize(t->fontMetrics().height() + 4);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setWordWrap(false);
}

}  // namespace

CByteRateChart::CByteRateChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("byteRateChart"));
  setMinimumHeight(70);
}

void CByteRateChart::SetSeries(std::vector<std::uint32_t> main, std::vector<std::uint32_t> aux) {
  m_Main = std::move(main);
  m_Aux = std::move(aux);
  update();
}

void CByteRateChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), palette().base());
  const QFontMetrics fm = fontMetrics();
  // top starts at 1, so an all-zero or empty series never divides by zero below; it ends as the
  // largest value of either series.
  std::uint32_t top = 1;
  for (auto v : m_Main) top = std::max(top, v);
  for (auto v : m_Aux) top = std::max(top, v);
  const QString topText = QStringLiteral("%1 B/s").arg(top);
  // The plot starts right of the top label, "N B/s", with 8 pixels to spare.
  const int left = fm.horizontalAdvance(topText) + 8;
  // Half a line is left above for the top label, and about two lines below for the zero label and
  // the legend.
  const QRect plot(left, fm.height() / 2 + 2, width() - left - 6, height() - fm.height() * 2 - 4);
  // A widget too small for a 10-pixel plot shows only its background.
  if (plot.width() < 10 || plot.height() < 10) return;

  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(plot.adjusted(0, 0, -1, -1));
  p.setPen(palette().color(QPalette::Text));
  p.drawText(QRect(0, plot.top() - fm.height() / 2, left - 4, fm.height()),
             Qt::AlignRight | Qt::AlignVCenter, topText);
  p.drawText(QRect(0, plot.bottom() - fm.height() / 2, left - 4, fm.height()),
             Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));
  const int legendY = plot.bottom() + 4;
  p.drawText(QRect(plot.left(), legendY, plot.width(), fm.height()), Qt::AlignLeft,
             QStringLiteral("bytes per second, last %1 s").arg(CLinkCounters::kHistorySeconds));
  const QString mainText = QStringLiteral("main");
  const QString auxText = QStringLiteral("aux");
  // The two legend entries end 40 pixels before the plot's right edge, main first.
  int x = plot.right() - fm.horizontalAdvance(mainText) - fm.horizontalAdvance(auxText) - 40;
  for (const auto& [text, colour] : {std::pair{mainText, kMainColour}, {auxText, kAuxColour}}) {
    p.fillRect(QRect(x, legendY + fm.height() / 2 - 2, 12, 4), colour);
    p.drawText(QPoint(x + 16, legendY + fm.ascent()), text);
    x += 16 + fm.horizontalAdvance(text) + 10;
  }

  const auto line = [&](const std::vector<std::uint32_t>& values, const QColor& colour) {
    if (values.empty()) return;
    const int n = CLinkCounters::kHistorySeconds;
    const double dx = static_cast<double>(plot.width() - 1) / (n - 1);
    QPolygonF poly;
    // A shorter series is right-aligned, so its newest value is at the right edge: with n points
    // and 10 values, the first value sits at index n - 10.
    const int first = n - static_cast<int>(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      const double px = plot.left() + (first + static_cast<int>(i)) * dx;
      // Scaled against top, so the largest value reaches two pixels below the plot's top edge.
      const double py = plot.bottom() - static_cast<double>(values[i]) / top * (plot.height() - 2);
      poly << QPointF(px, py);
    }
    p.setPen(QPen(colour, 1.5));
    p.drawPolyline(poly);
  };
  // Aux first, so the main line is drawn over it.
  line(m_Aux, kAuxColour);
  line(m_Main, kMainColour);
}

CViewLinkHealth::CViewLinkHealth(QWidget* parent) : CView(kSlotLinkHealth, parent) {
  // The counters, the MID table and the chart keep a readable size; a
  // smaller window (a tiled desktop full of views) scrolls over them.
  QWidget* content = MakeScrollingForm(this);
  content->setMinimumSize(kContentMinimum);

  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(6, 6, 6, 6);

  m_Source = new QLabel(content);
  m_Source->setObjectName(QStringLiteral("sourceLine"));
  layout->addWidget(m_Source);

  auto* tables = new QBoxLayout(QBoxLayout::LeftToRight);
  m_Tables = tables;
  m_Counters = new QTableWidget(kRowCount, 4, content);
  m_Counters->setObjectName(QStringLiteral("counters"));
  // Short headings on two lines, so that the columns fit a narrow window;
  // the tooltips say what they count.
  const struct {
    const char* heading;
    const char* tip;
  } kColumns[] = {
      {"Main\ntotal", "Main source: counted since it opened or since Reset"},
      {"Main\n10 s", "Main source: counted over the last 10 s"},
      {"Aux\ntotal", "Auxiliary source: counted since it opened or since Reset"},
      {"Aux\n10 s", "Auxiliary source: counted over the last 10 s"},
  };
  for (int c = 0; c < 4; ++c) {
    auto* heading = new QTableWidgetItem(QString::fromUtf8(kColumns[c].heading));
    heading->setToolTip(QString::fromUtf8(kColumns[c].tip));
    m_Counters->setHorizontalHeaderItem(c, heading);
  }
  QStringList rows;
  for (const char* r : kRowNames) rows << QString::fromUtf8(r);
  m_Counters->setVerticalHeaderLabels(rows);
  m_Counters->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_Counters->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The table's size is set by FitCounters, not by its scroll-area hint.
  m_Counters->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
  m_Counters->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  m_Counters->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  m_Counters->horizontalHeader()->setStretchLastSection(true);
  Compact(m_Counters);
  // Every cell gets an item now; FillColumn sets texts through item() and relies on it being
  // there.
  for (int r = 0; r < kRowCount; ++r)
    for (int c = 0; c < 4; ++c) m_Counters->setItem(r, c, Item(QString()));
  tables->addWidget(m_Counters, 3);

  m_Mids = new QTableWidget(0, 4, content);
  m_Mids->setObjectName(QStringLiteral("mids"));
  m_Mids->setHorizontalHeaderLabels({QStringLiteral("MID"), QStringLiteral("Name"),
                                     QStringLiteral("Count"), QStringLiteral("Per s")});
  m_Mids->verticalHeader()->hide();
  // The name takes what the numbers leave, so that all four columns fit.
  m_Mids->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // The name column takes the width the numeric columns leave.
  m_Mids->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  m_Mids->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Compact(m_Mids);
  tables->addWidget(m_Mids, 2);
  layout->addLayout(tables, 1);

  auto* bottom = new QHBoxLayout;
  m_Chart = new CByteRateChart(content);
  bottom->addWidget(m_Chart, 1);
  m_Reset = new QPushButton(QStringLiteral("&Reset"), content);
  m_Reset->setObjectName(QStringLiteral("reset"));
  bottom->addWidget(m_Reset, 0, Qt::AlignBottom);
  layout->addLayout(bottom);

  connect(m_Reset, &QPushButton::clicked, this, &CViewLinkHealth::ResetCounters);
  m_Timer = new QTimer(this);
  connect(m_Timer, &QTimer::timeout, this, &CViewLinkHealth::Refresh);
  m_Timer->start(1000);
  // Polished first so that the style's fonts and metrics are in place before measuring. The aux
  // columns start hidden, so the first fit covers the main columns only.
  ensurePolished();
  m_Counters->setColumnHidden(2, true);
  m_Counters->setColumnHidden(3, true);
  FitCounters();
}

int CViewLinkHealth::CountersWidth() const {
  // Every shown column as wide as its heading and its widest value.
  const QHeaderView* h = m_Counters->horizontalHeader();
  const QAbstractItemView* view = m_Counters;  // its size hints are public there
  // The vertical header and both frame edges, plus each shown column at the wider of its heading
  // and its widest cell.
  int w = m_Counters->verticalHeader()->sizeHint().width() + 2 * m_Counters->frameWidth();
  for (int c = 0; c < m_Counters->columnCount(); ++c)
    if (!m_Counters->isColumnHidden(c))
      w += std::max(h->sectionSizeHint(c), view->sizeHintForColumn(c));
  return w;
}

void CViewLinkHealth::FitCounters() {
  const QHeaderView* v = m_Counters->verticalHeader();
  const QAbstractItemView* view = m_Counters;
  int height = m_Counters->horizontalHeader()->sizeHint().height() + 2 * m_Counters->frameWidth();
  for (int r = 0; r < m_Counters->rowCount(); ++r)
    height += std::max({v->sectionSizeHint(r), view->sizeHintForRow(r), v->minimumSectionSize()});
  const QSize need(CountersWidth(), height);
  // An unchanged size returns early, so the one-second refresh does not reset the minimum sizes
  // and relayout every time.
  if (m_Counters->minimumSize() == need) return;
  // The window shows at least the source line and the counters whole
  // beside a vertical scroll bar: the view's minimum first, then the table's
  // (whose new size makes the frame take the view's minimum again).
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  // For example, a table needing 400 pixels beside a 16-pixel scroll bar gives a minimum width of
  // 432. The 340 floor applies whenever the table and bar together need less than 324.
  setMinimumSize(std::max(340, need.width() + bar + 12 + 4), 220);
  m_Counters->setMinimumSize(need);
  ArrangeTables();
}

void CViewLinkHealth::resizeEvent(QResizeEvent* event) {
  CView::resizeEvent(event);
  ArrangeTables();
}

void CViewLinkHealth::ArrangeTables() {
  // The counters whole and the MID table with room for its numbers and a
  // few letters of the names, side by side.
  const int mids =
      std::max(m_Mids->minimumSizeHint().width(), 24 * m_Mids->fontMetrics().averageCharWidth());
  // A negative layout spacing counts as 0; 12 pixels of margin and a vertical scroll bar are
  // added.
  const int both = CountersWidth() + std::max(m_Tables->spacing(), 0) + mids + 12 +
                   style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const auto direction = width() >= both ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
  // The direction is set only on a change, avoiding a relayout on every resize.
  if (m_Tables->direction() != direction) m_Tables->setDirection(direction);
}

void CViewLinkHealth::OnInitialUpdate() {
  CView::OnInitialUpdate();
  Refresh();
}

void CViewLinkHealth::OnUpdate(int hint, CData*) {
  // Counting happens in the source; the view shows it once a second, and at
  // once when a source opens.
  if (hint == kHintSourceOpened || hint == kHintInitial) Refresh();
}

CSrcData* CViewLinkHealth::Source(bool aux) const {
  CFeedDoc* doc = Document();
  if (doc == nullptr) return nullptr;
  CSrcData* s = aux ? doc->Source().AuxSource() : doc->Source().MainSource();
  // A source without LinkCounters counts as none, which makes Refresh report recorded data with no
  // link to count.
  return s != nullptr && s->LinkCounters() != nullptr ? s : nullptr;
}

QString CViewLinkHealth::Cell(int row, int column) const {
  const QTableWidgetItem* item = m_Counters->item(row, column);
  return item != nullptr ? item->text() : QString();
}

// column is the total column of the pair, and column + 1 takes the recent value. With no source,
// both are blanked and only the first row reads "not open".
void CViewLinkHealth::FillColumn(int column, CSrcData* source) {
  const auto set = [&](int row, int col, const QString& text) {
    m_Counters->item(row, col)->setText(text);
  };
  if (source == nullptr) {
    for (int r = 0; r < kRowCount; ++r) {
      set(r, column, r == 0 ? QStringLiteral("not open") : QString());
      set(r, column + 1, QString());
    }
    return;
  }
  const CLinkCounters& c = *source->LinkCounters();
  int seconds = 0;
  const LinkTotals all = c.Totals();
  // Recent reports through seconds the span it covers; 0 leaves every recent cell blank.
  const LinkTotals recent = c.Recent(&seconds);
  const auto pair = [&](int row, std::uint64_t a, std::uint64_t b) {
    set(row, column, Num(a));
    set(row, column + 1, seconds > 0 ? Num(b) : QString());
  };
  pair(kRowBytes, all.bytes, recent.bytes);
  pair(kRowFrames, all.frames, recent.frames);
  pair(kRowNmea, all.nmea, recent.nmea);
  pair(kRowBadChecksums, all.badChecksums, recent.badChecksums);
  pair(kRowLengthFaults, all.lengthFaults, recent.lengthFaults);
  pair(kRowTailFaults, all.tailFaults, recent.tailFaults);
  pair(kRowBrokenNmea, all.brokenNmea, recent.brokenNmea);
  pair(kRowSkipped, all.skipped, recent.skipped);
  set(kRowEpochGaps, column, QStringLiteral("%1 (%2)").arg(all.epochGaps).arg(all.missedEpochs));
  set(kRowEpochGaps, column + 1,
      seconds > 0 ? QStringLiteral("%1 (%2)").arg(recent.epochGaps).arg(recent.missedEpochs)
                  : QString());
  pair(kRowReconnects, all.reconnects, recent.reconnects);
  set(kRowLastMessage, column, Age(c.LastMessageAgeMs(IClock::System().NowMs())));
  set(kRowLastMessage, column + 1, QString());
  // A recording sends nothing: no OkToSend, nothing held.
  auto* port = dynamic_cast<CSrcDataSerial*>(source);
  // A source that is not a serial port leaves the OkToSend and held-bytes cells blank, and ok
  // stays true, so the cell keeps the text colour.
  const bool ok = port == nullptr || port->SerCom().OkToSend();
  set(kRowOkToSend, column,
      port == nullptr ? QString()
      : ok            ? QStringLiteral("TRUE")
                      : QStringLiteral("FALSE, holding"));
  set(kRowOkToSend, column + 1, QString());
  set(kRowHeldBytes, column,
      port == nullptr ? QString() : QString::number(port->SerCom().HeldSize()));
  set(kRowHeldBytes, column + 1, QString());
  // Faults in red when they happened lately.
  for (int r : {kRowBadChecksums, kRowLengthFaults, kRowTailFaults, kRowBrokenNmea}) {
    // Read back from the cell just written: any recent count other than "0" turns red. With no
    // recent span, the cell keeps the text colour.
    const bool lately = seconds > 0 && m_Counters->item(r, column + 1)->text() != "0";
    m_Counters->item(r, column + 1)
        ->setForeground(lately ? QColor(190, 30, 30) : palette().text().color());
  }
  m_Counters->item(kRowOkToSend, column)
      ->setForeground(ok ? palette().text().color() : QColor(190, 30, 30));
}

void CViewLinkHealth::Refresh() {
  CSrcData* main = Source(false);
  CSrcData* aux = Source(true);
  CFeedDoc* doc = Document();
  // A main source that does not count, a playback or a live link each get their own line; aux is
  // named only for a live main link.
  if (doc == nullptr || doc->Source().MainSource() == nullptr)
    m_Source->setText(QStringLiteral("No data source is open."));
  else if (main == nullptr)
    m_Source->setText(QStringLiteral("%1: recorded data, no link to count.")
                          .arg(QString::fromStdString(doc->Source().MainSource()->Name())));
  else if (main->IsFileFamily())
    m_Source->setText(QStringLiteral("Playback: %1").arg(QString::fromStdString(main->Name())));
  else
    m_Source->setText(
        QStringLiteral("Main: %1%2")
            .arg(QString::fromStdString(main->Name()),
                 aux != nullptr
                     ? QStringLiteral("    Aux: %1").arg(QString::fromStdString(aux->Name()))
                     : QString()));
  // Main fills columns 0 and 1, aux columns 2 and 3; the table is announced as changed once
  // afterwards.
  SetTextsQuietly(m_Counters, [&] {
    FillColumn(0, main);
    FillColumn(2, aux);
  });
  // The aux columns are shown only while an aux source counts; FitCounters then sizes the table to
  // what is shown.
  m_Counters->setColumnHidden(2, aux == nullptr);
  m_Counters->setColumnHidden(3, aux == nullptr);
  FitCounters();

  // Messages per MID, main then aux, only the MIDs seen. A row kept from the
  // last refresh keeps its items and changes only the texts that differ.
  struct MidRow {
    QString mid, name, count, rate;
  };
  std::vector<MidRow> rows;
  for (CSrcData* s : {main, aux}) {
    if (s == nullptr) continue;
    const CLinkCounters& c = *s->LinkCounters();
    // Every MID from 0 to 255 is checked, and only those with a non-zero count get a row.
    for (int mid = 0; mid < 256; ++mid) {
      const std::uint64_t n = c.MidCount(mid);
      if (n == 0) continue;
      // Aux rows are prefixed, so MID 4 from the aux source reads "aux 4" and cannot be confused
      // with the main row.
      rows.push_back({s == aux ? QStringLiteral("aux %1").arg(mid) : QString::number(mid),
                      MidName(mid), Num(n), QString::number(c.MidRate(mid), 'f', 1)});
    }
  }
  // Rows are added or removed before the quiet block, since SetTextsQuietly is for text changes
  // only and the view must hear of new rows.
  m_Mids->setRowCount(static_cast<int>(rows.size()));
  SetTextsQuietly(m_Mids, [&] {
    const auto put = [this](int r, int c, const QString& text, bool right) {
      // A row kept from the last refresh reuses its items; only new rows get fresh ones.
      if (QTableWidgetItem* item = m_Mids->item(r, c))
        item->setText(text);
      else
        m_Mids->setItem(r, c, Item(text, right));
    };
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
      const MidRow& m = rows[static_cast<std::size_t>(r)];
      put(r, 0, m.mid, true);
      put(r, 1, m.name, false);
      put(r, 2, m.count, true);
      put(r, 3, m.rate, true);
    }
  });

  const auto history = [](CSrcData* s) {
    // The vector is a buffer of kHistorySeconds entries. BytesPerSecond returns how many it
    // filled, and the vector is cut to that count. A missing source gives an empty series, which
    // the chart skips.
    std::vector<std::uint32_t> v(CLinkCounters::kHistorySeconds);
    if (s == nullptr) return std::vector<std::uint32_t>();
    v.resize(static_cast<std::size_t>(
        s->LinkCounters()->BytesPerSecond(v.data(), static_cast<int>(v.size()))));
    return v;
  };
  m_Chart->SetSeries(history(main), history(aux));
}

void CViewLinkHealth::ResetCounters() {
  // One timestamp serves both sources, so they restart their counts at the same moment.
  const std::int64_t now = IClock::System().NowMs();
  for (bool aux : {false, true})
    if (CSrcData* s = Source(aux)) s->LinkCounters()->Reset(now);
  Refresh();
}

}  // namespace zelvo::gui
