/*
 * Shows a command timeline in a read-only table, with buttons and context-menu actions to copy a
 * row, export CSV and clear. The view uses the timeline it is given, or the program-wide one. A
 * 500 ms timer calls Refresh, which ticks the timeline and rebuilds the table only when the
 * timeline's revision has changed. The rebuild keeps the selected command by its sequence number
 * and keeps following the end if the table was scrolled to the bottom. m_Rows is the snapshot the
 * table shows, so row indices in CopyRow match what is on screen.
 */
#include "views/view_cmd_timeline.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "output/text_file_io.h"
#include "platform/clock.h"

namespace zelvo::gui {

namespace {

constexpr int kHexShown = 16;  // bytes in the hex column; the CSV has more

// Green for Ack and Answered, red for Nak, Refused and Failed, orange for NoAnswer and blue for
// Held; any other outcome takes the palette's text colour, so it follows the theme.
QColor OutcomeColour(CommandOutcome o, const QPalette& palette) {
  switch (o) {
    case CommandOutcome::Ack:
    case CommandOutcome::Answered:
      return {20, 130, 50};
    case CommandOutcome::Nak:
    case CommandOutcome::Refused:
    case CommandOutcome::Failed:
      return {190, 30, 30};
    case CommandOutcome::NoAnswer:
      return {190, 110, 0};
    case CommandOutcome::Held:
      return {40, 90, 190};
    default:
      return palette.text().color();
  }
}

// The bytes column: an NMEA sentence as its text, a frame's first bytes in hex.
QString Shown(const TimelineEntry& e) {
  return QString::fromStdString(e.nmea ? e.Text() : e.Hex(kHexShown));
}

// The whole command, wrapped for a tooltip: hex 16 bytes to a line.
QString WholeCommand(const TimelineEntry& e) {
  QString text = QString::fromStdString(e.Text());
  // Stepping by 48 characters per 16 bytes replaces the separator after every 16th byte with a
  // newline. For example, 40 bytes (119 characters) get newlines at 47 and 95, and the length
  // stays the same.
  if (!e.nmea)
    for (int at = 16 * 3 - 1; at < text.size(); at += 16 * 3) text[at] = QLatin1Char('\n');
  QString tip = QString::fromStdString(e.label);
  // The tooltip starts with the label, adding ": parameters" only when there are any.
  if (!e.parameters.empty()) tip += QStringLiteral(": ") + QString::fromStdString(e.parameters);
  return tip + QStringLiteral("\n") + text;
}

}  // namespace

// Function-local static: built with the system clock on the first call, then shared by every view
// not given its own timeline.
CCommandTimeline& ProgramCommandTimeline() {
  static CCommandTimeline timeline(IClock::System());
  return timeline;
}

CViewCommandTimeline::CViewCommandTimeline(QWidget* parent, CCommandTimeline* timeline)
    : CView(kSlotCommandTimeline, parent),
      m_Timeline(timeline != nullptr ? *timeline : ProgramCommandTimeline()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  m_Table = new QTableWidget(0, kColumns, this);
  m_Table->setObjectName(QStringLiteral("timeline"));
  m_Table->setHorizontalHeaderLabels({QStringLiteral("Time"), QStringLiteral("Port"),
                                      QStringLiteral("Name"), QStringLiteral("Parameters"),
                                      QStringLiteral("MID/SID"), QStringLiteral("Len"),
                                      QStringLiteral("Bytes"), QStringLiteral("Outcome")});
  m_Table->verticalHeader()->hide();
  m_Table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // The outcome is always shown whole; the hex takes what is left.
  m_Table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // This must come after the all-columns call above, or ResizeToContents would override the hex
  // column's Stretch.
  m_Table->horizontalHeader()->setSectionResizeMode(kColHex, QHeaderView::Stretch);
  m_Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  // With single row selection, currentRow is the one command that CopyRow copies.
  m_Table->setSelectionMode(QAbstractItemView::SingleSelection);
  m_Table->setWordWrap(false);
  m_Table->setAlternatingRowColors(true);
  layout->addWidget(m_Table, 1);

  auto* buttons = new QHBoxLayout;
  m_Copy = new QPushButton(QStringLiteral("&Copy Row"), this);
  m_Export = new QPushButton(QStringLiteral("&Export CSV..."), this);
  m_Clear = new QPushButton(QStringLiteral("C&lear"), this);
  buttons->addWidget(m_Copy);
  buttons->addWidget(m_Export);
  buttons->addStretch(1);
  buttons->addWidget(m_Clear);
  layout->addLayout(buttons);

  // The same two commands on the table's context menu.
  auto* copyAction = new QAction(QStringLiteral("Copy Row"), m_Table);
  auto* exportAction = new QAction(QStringLiteral("Export CSV..."), m_Table);
  copyAction->setStatusTip(QStringLiteral("Copy the selected command, whole, to the clipboard"));
  exportAction->setStatusTip(QStringLiteral("Save every command sent, with its outcome, as CSV"));
  m_Table->addAction(copyAction);
  m_Table->addAction(exportAction);
  // Right-clicking the table lists its actions, the two added just above.
  m_Table->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(copyAction, &QAction::triggered, this, [this] { CopyRow(); });
  connect(exportAction, &QAction::triggered, this, &CViewCommandTimeline::AskAndExport);
  connect(m_Copy, &QPushButton::clicked, this, [this] { CopyRow(); });
  connect(m_Export, &QPushButton::clicked, this, &CViewCommandTimeline::AskAndExport);
  connect(m_Clear, &QPushButton::clicked, this, [this] {
    m_Timeline.Clear();
    // Redraws at once instead of waiting up to 500 ms for the timer.
    Refresh();
  });
  m_Timer = new QTimer(this);
  connect(m_Timer, &QTimer::timeout, this, &CViewCommandTimeline::Refresh);
  // Polls every 500 ms; Refresh ticks the timeline even when nothing new has been sent.
  m_Timer->start(500);
  // The buttons and a few rows of the table.
  setMinimumSize(320, 170);
}

QSize CViewCommandTimeline::PreferredViewSize() const {
  // Every column of a command whole, and a few rows; a smaller window
  // scrolls the table.
  return QSize(900, 260).expandedTo(MinimumViewSize());
}

void CViewCommandTimeline::OnInitialUpdate() {
  CView::OnInitialUpdate();
  // Fills the table at once rather than after the first timer tick.
  Refresh();
}

void CViewCommandTimeline::Refresh() {
  m_Timeline.Tick();
  const std::uint64_t revision = m_Timeline.Revision();
  // m_Shown holds the last drawn revision; an unchanged one means there is nothing to rebuild.
  if (revision == m_Shown) return;
  m_Shown = revision;
  QScrollBar* bar = m_Table->verticalScrollBar();
  // Read before the row count changes, so the table follows new rows only if it was already at the
  // bottom.
  const bool atEnd = bar->value() == bar->maximum();
  const int selected = m_Table->currentRow();
  // The selection is remembered by sequence number, not index, because rows may shift between
  // revisions; it is 0 when nothing is selected.
  const std::uint64_t selectedSeq =
      selected >= 0 && selected < static_cast<int>(m_Rows.size()) ? m_Rows[selected].seq : 0;

  m_Rows = m_Timeline.Rows();
  m_Table->setRowCount(static_cast<int>(m_Rows.size()));
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  for (int i = 0; i < static_cast<int>(m_Rows.size()); ++i) {
    const TimelineEntry& e = m_Rows[static_cast<std::size_t>(i)];
    const QString texts[kColumns] = {QString::fromStdString(TimeOfDay(e.timeMs)),
                                     e.aux ? QStringLiteral("aux") : QStringLiteral("main"),
                                     QString::fromStdString(e.label),
                                     QString::fromStdString(e.parameters),
                                     QString::fromStdString(e.MidSid()),
                                     QString::number(e.length),
                                     Shown(e),
                                     QString::fromStdString(e.OutcomeColumn())};
    const QString tip = WholeCommand(e);
    for (int c = 0; c < kColumns; ++c) {
      QTableWidgetItem* item = m_Table->item(i, c);
      // Items are reused across refreshes; only rows beyond the previous count need new ones.
      if (item == nullptr) {
        item = new QTableWidgetItem;
        m_Table->setItem(i, c, item);
      }
      item->setText(texts[c]);
      item->setToolTip(tip);
      if (c == kColHex) item->setFont(fixed);
      if (c == kColLength || c == kColMidSid)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (c == kColOutcome) item->setForeground(OutcomeColour(e.outcome, palette()));
    }
    // Selects the row again wherever that command now sits.
    if (e.seq == selectedSeq) m_Table->selectRow(i);
  }
  if (atEnd) m_Table->scrollToBottom();
}

bool CViewCommandTimeline::CopyRow() {
  const int row = m_Table->currentRow();
  // No selection, or an index beyond the snapshot, copies nothing.
  if (row < 0 || row >= static_cast<int>(m_Rows.size())) return false;
  QApplication::clipboard()->setText(
      QString::fromStdString(CCommandTimeline::RowText(m_Rows[static_cast<std::size_t>(row)])));
  return true;
}

bool CViewCommandTimeline::ExportCsv(const QString& path) {
  // An empty path fails without writing; the CSV covers the whole timeline, with more bytes than
  // the kHexShown column.
  return !path.isEmpty() && ReplaceFileContent(path.toStdString(), m_Timeline.Csv());
}

void CViewCommandTimeline::AskAndExport() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Command Timeline"),
                                                    QStringLiteral("timeline.csv"),
                                                    QStringLiteral("CSV files (*.csv)"));
  // A cancelled dialog gives an empty path, which is not a failure, so no warning is shown.
  if (path.isEmpty()) return;
  if (!ExportCsv(path))
    QMessageBox::warning(this, QStringLiteral("ZelvoDemo"),
                         QStringLiteral("Cannot write the file %1.").arg(path));
}

}  // namespace zelvo::gui
