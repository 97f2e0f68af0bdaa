/*
 * Runs and shows a time-to-first-fix test. The controls are read into a plan, and StartRun hands
 * it to a CTtffRunner over either the injected link or a measurement link on the document's
 * source. A QTimer then calls Tick every CTtffRunner::kTickMs until ShowRun sees the runner
 * stopped. Tick and the runner's change callback both call ShowRun, which adds only the cycles the
 * table lacks, recomputes the statistics and histogram over all cycles, and calls ShowControls to
 * lock the plan controls during a run. CTtffHistogram bins the fixed cycles' TTFF into bins of a
 * round width.
 */
#include "views/view_ttff.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/feed_doc.h"
#include "evaluation/ttff_link.h"
#include "messages/cdata.h"
#include "output/text_file_io.h"
#include "platform/clock.h"
#include "views/form_view.h"
#include "views/side_by_side.h"

namespace zelvo::gui {

using eval::CTtffRunner;
using eval::TtffCycle;
using eval::TtffOutcome;

namespace {

// Read both by the start combo's index, which also picks from eval::kTtffStarts, and by a cycle's
// start cast to int, so the two orders have to agree.
const char* const kStartLabels[] = {"Hot", "Warm", "Cold", "Factory"};

// A NaN or infinite statistic shows as "-", any other value with three decimals.
QString Seconds(double v) {
  return std::isfinite(v) ? QString::number(v, 'f', 3) : QStringLiteral("-");
}

// Green for a fix, red for timeout, refused and not sent, amber for a cycle ended by a lost link
// or a stop; the palette's text colour is reached only for a value outside these cases.
QColor OutcomeColour(TtffOutcome o, const QPalette& palette) {
  switch (o) {
    case TtffOutcome::Fixed:
      return {20, 130, 50};
    case TtffOutcome::Timeout:
    case TtffOutcome::Refused:
    case TtffOutcome::NotSent:
      return {190, 30, 30};
    case TtffOutcome::LinkLost:
    case TtffOutcome::Stopped:
      return {190, 110, 0};
  }
  return palette.text().color();
}

}  // namespace

// ---------------------------------------------------------------------------

CTtffHistogram::CTtffHistogram(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ttffHistogram"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Repaints at once; an empty vector shows the bare axes with the "No fix measured yet" note.
void CTtffHistogram::SetValues(std::vector<double> values) {
  m_Values = std::move(values);
  update();
}

void CTtffHistogram::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  const QFontMetrics fm(font());
  const int margin = 6;
  // The margins leave room for a four-digit count on the left, two text lines below (tick labels
  // and axis caption), and half of a seconds label centred on the last edge on the right.
  const int left = margin + fm.horizontalAdvance(QStringLiteral("0000")) + 4;
  const int bottom = height() - margin - 2 * fm.height() - 4;
  const int top = margin + fm.height() / 2;
  const int right = width() - margin - fm.horizontalAdvance(QStringLiteral("000.0")) / 2;
  const QRect plot(QPoint(left, top), QPoint(right, bottom));
  p.setPen(palette().text().color());
  const QString axis = QStringLiteral("TTFF [s]");
  p.drawText(QRect(left, bottom + fm.height() + 2, plot.width(), fm.height()), Qt::AlignHCenter,
             axis);
  // With no values, or a plot under 20 pixels in either direction, only the axes and a note are
  // drawn.
  if (m_Values.empty() || plot.width() < 20 || plot.height() < 20) {
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    p.drawText(plot, Qt::AlignCenter, QStringLiteral("No fix measured yet"));
    return;
  }
  const auto [minIt, maxIt] = std::minmax_element(m_Values.begin(), m_Values.end());
  // Whole bins of a tenth, a second, ... so that the edges read well.
  double lo = *minIt, hi = *maxIt;
  // The bin count is ceil(sqrt(N)) + 1, clamped to 4..20: 10 values give 4 + 1 = 5 bins, a single
  // value gives 2 and is raised to 4.
  const int bins = std::clamp(static_cast<int>(std::ceil(std::sqrt(m_Values.size()))) + 1, 4, 20);
  // The raw width is at least 0.01 s so equal values still get a bin; it is then rounded up to 1,
  // 2, 5 or 10 times its power of ten: TTFF 30.2..41.7 s in 5 bins gives 2.3, a step of 1 and a
  // width of 5.
  double width = std::max((hi - lo) / bins, 0.01);
  const double step = std::pow(10.0, std::floor(std::log10(width)));
  for (double nice : {1.0, 2.0, 5.0, 10.0})
    if (nice * step >= width) {
      width = nice * step;
      break;
    }
  // lo drops to a multiple of the width and n bins reach past the largest value: lo 30.2 becomes
  // 30, n = floor(11.7 / 5) + 1 = 3, so the axis runs 30..45.
  lo = std::floor(lo / width) * width;
  const int n = std::max(1, static_cast<int>(std::floor((hi - lo) / width)) + 1);
  hi = lo + n * width;
  std::vector<int> counts(static_cast<std::size_t>(n), 0);
  for (double v : m_Values)
    ++counts[static_cast<std::size_t>(std::clamp(static_cast<int>((v - lo) / width), 0, n - 1))];
  const int most = *std::max_element(counts.begin(), counts.end());
  const double barWidth = static_cast<double>(plot.width()) / n;
  p.setBrush(QColor(40, 90, 190));
  // Bars are outlined in the background colour so neighbouring bars stay apart.
  p.setPen(palette().base().color());
  for (int i = 0; i < n; ++i) {
    const int c = counts[static_cast<std::size_t>(i)];
    if (c == 0) continue;
    // Heights are scaled to the fullest bin, which fills the plot height.
    const int h = static_cast<int>(std::lround(static_cast<double>(plot.height()) * c / most));
    p.drawRect(QRectF(plot.left() + i * barWidth, plot.bottom() - h, barWidth, h));
  }
  p.setPen(palette().text().color());
  // The axes over the bars' edges.
  p.drawLine(plot.bottomLeft(), plot.bottomRight());
  p.drawLine(plot.bottomLeft(), plot.topLeft());
  // The count scale: 0 and the highest bar.
  p.drawText(QRect(margin, plot.top() - fm.height() / 2, left - margin - 4, fm.height()),
             Qt::AlignRight | Qt::AlignVCenter, QString::number(most));
  p.drawText(QRect(margin, plot.bottom() - fm.height() / 2, left - margin - 4, fm.height()),
             Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));
  // The seconds at both ends and at the bin edge nearest the middle, all
  // whole multiples of the bin width.
  const int decimals = width >= 1 ? 0 : width >= 0.1 ? 1 : 2;
  for (int edge : {0, n / 2, n}) {
    // With a single bin the middle edge is 0 and would repeat the left label, so it is skipped.
    if (edge == n / 2 && (edge == 0 || edge == n)) continue;
    const QString t = QString::number(lo + edge * width, 'f', decimals);
    const int x = static_cast<int>(std::lround(plot.left() + edge * barWidth));
    const int w = fm.horizontalAdvance(t);
    // Each label is centred on its edge but shifted so it stays inside the widget.
    p.drawText(QPoint(std::clamp(x - w / 2, 0, this->width() - w), bottom + fm.ascent() + 2), t);
  }
}

// ---------------------------------------------------------------------------

CViewTtff::CViewTtff(QWidget* parent, eval::ITtffLink* link, const IClock* clock)
    : CView(kSlotTtff, parent), m_TestLink(link), m_Clock(clock ? clock : &IClock::System()) {
  // The content scrolls up and down in a window smaller than it (a tile
  // among many); the controls take as many columns as the width holds and
  // the results go one under the other when narrow.
  QWidget* form = MakeScrollingForm(this);
  auto* layout = new QVBoxLayout(form);
  layout->setContentsMargins(6, 6, 6, 6);

  auto* controlBox = new QWidget(form);
  auto* controls = new CFormColumns(controlBox);
  controls->setContentsMargins(0, 0, 0, 0);
  controls->SetRowMajor(true);
  controls->SetPreferredColumns(4);
  controls->SetMaxColumns(4);
  const auto label = [controlBox](const char* text, QWidget* buddy) {
    auto* l = new QLabel(QString::fromUtf8(text), controlBox);
    l->setBuddy(buddy);
    return l;
  };
  m_Start = new QComboBox(controlBox);
  m_Start->setObjectName(QStringLiteral("startType"));
  for (const char* s : kStartLabels) m_Start->addItem(QString::fromUtf8(s));
  // Index 2, "Cold", is the start type preselected.
  m_Start->setCurrentIndex(2);
  m_Start->setToolTip(QStringLiteral(
      "The initialisation of every cycle: hot (reset bits 0x40), warm (0x02), cold (0x04) or "
      "factory (0x08)"));
  m_Cycles = new QSpinBox(controlBox);
  m_Cycles->setObjectName(QStringLiteral("cycles"));
  m_Cycles->setRange(1, 100000);
  m_Cycles->setValue(20);
  m_Cycles->setToolTip(QStringLiteral("Cycles to measure; a cycle cut by a lost link is repeated"));
  m_Timeout = new QDoubleSpinBox(controlBox);
  m_Timeout->setObjectName(QStringLiteral("timeout"));
  m_Timeout->setRange(1, 86400);
  m_Timeout->setDecimals(1);
  m_Timeout->setValue(120);
  m_Timeout->setToolTip(QStringLiteral("A cycle without a qualifying fix after this is a timeout"));
  m_Settle = new QDoubleSpinBox(controlBox);
  m_Settle->setObjectName(QStringLiteral("settle"));
  m_Settle->setRange(0, 86400);
  m_Settle->setDecimals(1);
  m_Settle->setValue(10);
  m_Settle->setToolTip(
      QStringLiteral("Wait between the end of a cycle and the next initialisation"));
  m_Criterion = new QComboBox(controlBox);
  m_Criterion->setObjectName(QStringLiteral("criterion"));
  m_Criterion->addItem(QStringLiteral("3-D fix"));
  m_Criterion->addItem(QStringLiteral("2-D or 3-D fix"));
  m_Criterion->setToolTip(QStringLiteral(
      "The first solution that counts: navigation type 4 or 6 for a 3-D fix (GSA fix type 3 in "
      "NMEA)"));
  m_Reference = new QLineEdit(controlBox);
  m_Reference->setObjectName(QStringLiteral("reference"));
  m_Reference->setPlaceholderText(QStringLiteral("lat,lon,height (optional)"));
  m_Reference->setToolTip(QStringLiteral(
      "A reference position in degrees and metres above the WGS-84 ellipsoid: every fix's "
      "error to it is shown"));
  // Wide enough for a full signed reference with five decimals plus some padding.
  m_Reference->setMinimumWidth(
      m_Reference->fontMetrics().horizontalAdvance(QStringLiteral("-47.37690,-8.54170,430.0")) +
      12);
  m_Within = new QDoubleSpinBox(controlBox);
  m_Within->setObjectName(QStringLiteral("within"));
  m_Within->setRange(0, 100000);
  m_Within->setDecimals(1);
  // At 0, the lowest value, the spin box shows "any" instead of a number.
  m_Within->setSpecialValueText(QStringLiteral("any"));
  m_Within->setToolTip(QStringLiteral("A fix counts only this close to the reference"));
  controls->AddField(label("S&tart type:", m_Start), m_Start);
  controls->AddField(label("C&ycles:", m_Cycles), m_Cycles);
  controls->AddField(label("T&imeout (s):", m_Timeout), m_Timeout);
  controls->AddField(label("S&ettle (s):", m_Settle), m_Settle);
  controls->AddField(label("First &fix:", m_Criterion), m_Criterion);
  controls->AddField(label("&Reference:", m_Reference), m_Reference);
  controls->AddField(label("&Within (m):", m_Within), m_Within);
  layout->addWidget(controlBox);

  auto* runRow = new QHBoxLayout;
  m_StartButton = new QPushButton(QStringLiteral("&Start"), form);
  m_StartButton->setObjectName(QStringLiteral("start"));
  m_StopButton = new QPushButton(QStringLiteral("St&op"), form);
  m_StopButton->setObjectName(QStringLiteral("stop"));
  m_Export = new QPushButton(QStringLiteral("E&xport CSV..."), form);
  m_Export->setObjectName(QStringLiteral("exportCsv"));
  m_Progress = new QProgressBar(form);
  m_Progress->setObjectName(QStringLiteral("progress"));
  // A 0..1 range reads 0 / 1 until ShowRun sets the maximum to the plan's cycle count.
  m_Progress->setRange(0, 1);
  m_Progress->setValue(0);
  m_Progress->setFormat(QStringLiteral("%v / %m cycles"));
  // Sized for a three-digit count on both sides of the progress text.
  m_Progress->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("888 / 888 cycles")));
  runRow->addWidget(m_StartButton);
  runRow->addWidget(m_StopButton);
  runRow->addWidget(m_Progress, 1);
  runRow->addWidget(m_Export);
  layout->addLayout(runRow);
  m_Status = new QLabel(form);
  m_Status->setObjectName(QStringLiteral("status"));
  m_Status->setWordWrap(true);
  layout->addWidget(m_Status);

  m_Table = new QTableWidget(0, kColumns, form);
  m_Table->setObjectName(QStringLiteral("cycles"));
  m_Table->setHorizontalHeaderLabels({QStringLiteral("Cycle"), QStringLiteral("Start"),
                                      QStringLiteral("Result"), QStringLiteral("TTFF [s]"),
                                      QStringLiteral("SVs"), QStringLiteral("HDOP"),
                                      QStringLiteral("Error [m]")});
  m_Table->verticalHeader()->hide();
  const int rowHeight = fontMetrics().height() + 6;
  m_Table->verticalHeader()->setDefaultSectionSize(rowHeight);
  m_Table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  m_Table->horizontalHeader()->setStretchLastSection(true);
  m_Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  // A few cycles in view however small the window.
  m_Table->setMinimumHeight(6 * rowHeight + 2 * m_Table->frameWidth());
  m_Histogram = new CTtffHistogram(form);
  m_Stats = new QTableWidget(kStatRows, 1, form);
  m_Stats->setObjectName(QStringLiteral("statistics"));
  m_Stats->setVerticalHeaderLabels({QStringLiteral("Cycles"), QStringLiteral("Timeouts"),
                                    QStringLiteral("Min [s]"), QStringLiteral("Mean [s]"),
                                    QStringLiteral("Median [s]"), QStringLiteral("95 % [s]"),
                                    QStringLiteral("Max [s]")});
  m_Stats->horizontalHeader()->hide();
  m_Stats->horizontalHeader()->setStretchLastSection(true);
  m_Stats->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  m_Stats->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_Stats->setToolTip(QStringLiteral(
      "Over the cycles that counted (fixed and timed out); the TTFF figures over the fixed "
      "ones, percentiles by nearest rank"));
  for (int r = 0; r < kStatRows; ++r) {
    auto* item = new QTableWidgetItem(QStringLiteral("-"));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_Stats->setItem(r, 0, item);
  }
  m_Stats->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_Stats->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_Stats->verticalHeader()->setDefaultSectionSize(rowHeight);
  // Every row and nothing below them.
  m_Stats->setFixedHeight(kStatRows * rowHeight + 2 * m_Stats->frameWidth());
  auto* right = new QVBoxLayout;
  right->addWidget(m_Histogram, 1);
  right->addWidget(m_Stats);
  // The table goes on one side, the histogram above the statistics on the other.
  m_Results = new CSideBySide(m_Table, right, 3, 2, form);
  // Beside each other once the table's columns have their usual width.
  m_Results->SetSideBySideWidth(
      fontMetrics().horizontalAdvance(
          QStringLiteral("Cycle  Factory  link lost  TTFF [s]  SVs  HDOP  Error [m]  ")) +
      m_Histogram->minimumSizeHint().width() + 2 * m_Table->frameWidth() + 24);
  layout->addWidget(m_Results, 1);

  connect(m_StartButton, &QPushButton::clicked, this, [this] { StartRun(); });
  connect(m_StopButton, &QPushButton::clicked, this, [this] { StopRun(); });
  connect(m_Export, &QPushButton::clicked, this, &CViewTtff::AskAndExport);
  // Typing or clearing a reference switches the Within box on or off.
  connect(m_Reference, &QLineEdit::textChanged, this, [this] { ShowControls(); });
  // Started by StartRun and stopped by ShowRun once the runner no longer runs.
  m_Timer = new QTimer(this);
  connect(m_Timer, &QTimer::timeout, this, &CViewTtff::Tick);
  // With no runner yet this shows the opening prompt and leaves Stop and Export disabled.
  ShowControls();
  ShowRun();
}

CViewTtff::~CViewTtff() = default;

// 900 by 600 unless the minimum view size is larger in either direction.
QSize CViewTtff::PreferredViewSize() const {
  return QSize(900, 600).expandedTo(MinimumViewSize());
}

void CViewTtff::OnInitialUpdate() {
  CView::OnInitialUpdate();
  ShowRun();
}

void CViewTtff::OnUpdate(int hint, CData* store) {
  // Only an exact hint of 1 reaches the runner, and only while it runs; messages between runs are
  // dropped.
  if (hint == 1 && store != nullptr && m_Runner && m_Runner->Running()) m_Runner->OnMessage(*store);
}

// The start index is clamped to 0..3 before indexing kTtffStarts. A reference is parsed only when
// the field is not blank. If parsing fails, the error is set and the plan comes back without a
// reference and without the TtffPlanError check.
eval::TtffPlan CViewTtff::PlanFromControls(QString* error) const {
  eval::TtffPlan plan;
  plan.start =
      eval::kTtffStarts[static_cast<std::size_t>(std::clamp(m_Start->currentIndex(), 0, 3))];
  plan.cycles = m_Cycles->value();
  plan.timeoutS = m_Timeout->value();
  plan.settleS = m_Settle->value();
  plan.criterion =
      m_Criterion->currentIndex() == 1 ? eval::TtffCriterion::Fix2d : eval::TtffCriterion::Fix3d;
  error->clear();
  const QString ref = m_Reference->text().trimmed();
  if (!ref.isEmpty()) {
    // Within is taken only together with a reference; without one the plan keeps its default.
    plan.withinM = m_Within->value();
    const QStringList parts = ref.split(QLatin1Char(','));
    bool ok = parts.size() == 3;
    double v[3] = {0, 0, 0};
    for (int i = 0; ok && i < 3; ++i) v[i] = parts[i].trimmed().toDouble(&ok);
    if (!ok) {
      *error = QStringLiteral(
          "The reference must be latitude, longitude and height, e.g. 47.3769,8.5417,430.");
      return plan;
    }
    plan.reference = eval::Lla{v[0], v[1], v[2]};
  }
  const std::string problem = eval::TtffPlanError(plan);
  if (!problem.empty()) {
    QString text = QString::fromStdString(problem);
    // The checker's message gets a capital first letter and a full stop for the status line.
    text[0] = text[0].toUpper();
    *error = text + QLatin1Char('.');
  }
  return plan;
}

// Returns false without touching anything while a run is going, and reports a bad plan or a
// missing source in the status line.
bool CViewTtff::StartRun() {
  if (m_Runner && m_Runner->Running()) return false;
  QString error;
  const eval::TtffPlan plan = PlanFromControls(&error);
  if (!error.isEmpty()) {
    m_Status->setText(error);
    return false;
  }
  eval::ITtffLink* link = m_TestLink;
  if (link == nullptr) {
    if (Document() == nullptr) {
      m_Status->setText(QStringLiteral("There is no data source."));
      return false;
    }
    // The old runner is destroyed before m_Link is replaced, so it never outlives the link it was
    // built on.
    m_Runner.reset();
    m_Link = std::make_unique<eval::CTtffMeasLink>(Document()->Source());
    link = m_Link.get();
  }
  // The view ticks the runner itself: it goes on while the source is
  // closed and opened again.
  m_Runner = std::make_unique<CTtffRunner>(*link, *m_Clock, false);
  // Every change the runner reports redraws the status, table and statistics.
  m_Runner->SetOnChange([this] { ShowRun(); });
  // The table and m_RowsShown restart together, so ShowRun adds rows from the first cycle of the
  // new run.
  m_Table->setRowCount(0);
  m_RowsShown = 0;
  // If the runner refuses the plan, the timer is not started and the controls are not locked.
  if (!m_Runner->Start(plan)) return false;
  m_Timer->start(CTtffRunner::kTickMs);
  ShowControls();
  ShowRun();
  return true;
}

// Does nothing unless a run is going; stopping the timer is left to ShowRun, which does so once
// the runner reports it has ended.
void CViewTtff::StopRun() {
  if (!m_Runner || !m_Runner->Running()) return;
  m_Runner->Stop();
}

// A tick with no runner does nothing; otherwise the runner advances and the display follows it.
void CViewTtff::Tick() {
  if (!m_Runner) return;
  m_Runner->Tick();
  ShowRun();
}

// The plan controls are locked during a run, Within is usable only with a reference text, and
// Export needs at least one recorded cycle.
void CViewTtff::ShowControls() {
  const bool running = m_Runner && m_Runner->Running();
  for (QWidget* w : std::initializer_list<QWidget*>{m_Start, m_Cycles, m_Timeout, m_Settle,
                                                    m_Criterion, m_Reference})
    w->setEnabled(!running);
  m_Within->setEnabled(!running && !m_Reference->text().trimmed().isEmpty());
  m_StartButton->setEnabled(!running);
  m_StopButton->setEnabled(running);
  m_Export->setEnabled(m_Runner != nullptr && !m_Runner->Cycles().empty());
}

// Cycle numbers in the text are one-based: with 3 counted cycles the runner is on cycle 4 while
// sending, waiting or settling.
QString CViewTtff::StatusText() const {
  if (!m_Runner) return QStringLiteral("Choose the start type and the cycles, then press Start.");
  const CTtffRunner& r = *m_Runner;
  const int counted = r.CountedCycles();
  const int total = r.Plan().cycles;
  switch (r.GetState()) {
    case CTtffRunner::State::Idle:
      // An end reason from the runner takes precedence; otherwise reaching the planned count reads
      // as done, and fewer reads as stopped.
      if (!r.EndReason().empty())
        return QStringLiteral("Ended: %1.").arg(QString::fromStdString(r.EndReason()));
      return counted >= total
                 ? QStringLiteral("Done: %1 cycles.").arg(counted)
                 : QStringLiteral("Stopped after %1 of %2 cycles.").arg(counted).arg(total);
    case CTtffRunner::State::Sending:
      return QStringLiteral("Cycle %1: the initialisation waits until the receiver takes input.")
          .arg(counted + 1);
    case CTtffRunner::State::Waiting:
      return QStringLiteral("Cycle %1: waiting for the first fix, %2 s.")
          .arg(counted + 1)
          .arg(r.PhaseElapsedS(), 0, 'f', 1);
    case CTtffRunner::State::Settling:
      return QStringLiteral("Settling before cycle %1, %2 s.")
          .arg(counted + 1)
          .arg(r.PhaseElapsedS(), 0, 'f', 1);
    case CTtffRunner::State::LinkDown:
      return QStringLiteral("The link is lost: the run goes on once the receiver is back.");
  }
  return {};
}

// A row outside the statistics table gives an empty string.
QString CViewTtff::StatisticText(int row) const {
  const QTableWidgetItem* item = m_Stats->item(row, 0);
  return item != nullptr ? item->text() : QString();
}

// m_RowsShown is the number of cycles already in the table. While a run goes on with no new cycle,
// only the status, progress and controls are updated. Once the runner has stopped, the statistics
// are always recomputed, even if no row was added.
void CViewTtff::ShowRun() {
  m_Status->setText(StatusText());
  if (!m_Runner) return;
  const std::vector<TtffCycle>& cycles = m_Runner->Cycles();
  m_Progress->setRange(0, m_Runner->Plan().cycles);
  // The bar's value is capped at the planned count.
  m_Progress->setValue(std::min(m_Runner->CountedCycles(), m_Runner->Plan().cycles));
  // The timer stops here whatever ended the run: the cycles done, Stop or the runner itself.
  if (!m_Runner->Running() && m_Timer->isActive()) m_Timer->stop();
  if (cycles.size() == m_RowsShown && m_Runner->Running()) {
    ShowControls();
    return;
  }
  for (std::size_t i = m_RowsShown; i < cycles.size(); ++i) {
    const TtffCycle& c = cycles[i];
    const int row = m_Table->rowCount();
    m_Table->insertRow(row);
    const bool fixed = c.outcome == TtffOutcome::Fixed;
    // TTFF, SVs and HDOP are filled only for a fixed cycle, and the error only when that fix also
    // has one.
    const QString texts[kColumns] = {
        QString::number(c.number),
        QString::fromUtf8(kStartLabels[static_cast<int>(c.start)]),
        QString::fromUtf8(eval::TtffOutcomeName(c.outcome)),
        fixed ? QString::number(c.ttffS, 'f', 3) : QString(),
        fixed ? QString::number(c.svs) : QString(),
        fixed ? QString::number(c.hdop, 'f', 1) : QString(),
        fixed && c.errorM ? QString::number(*c.errorM, 'f', 3) : QString()};
    for (int col = 0; col < kColumns; ++col) {
      auto* item = new QTableWidgetItem(texts[col]);
      item->setTextAlignment(
          (col == kColStart || col == kColResult ? Qt::AlignLeft : Qt::AlignRight) |
          Qt::AlignVCenter);
      if (col == kColResult) item->setForeground(OutcomeColour(c.outcome, palette()));
      m_Table->setItem(row, col, item);
    }
  }
  // Scrolls only when rows were added, so a run that is not changing leaves the user's scroll
  // position alone.
  if (cycles.size() != m_RowsShown) m_Table->scrollToBottom();
  m_RowsShown = cycles.size();
  // Summarised over all cycles each time; its values are the TTFF list the histogram bins.
  const eval::TtffStatistics st = eval::SummariseTtff(cycles);
  const QString values[kStatRows] = {QString::number(st.cycles), QString::number(st.timeouts),
                                     Seconds(st.ttff.min),       Seconds(st.ttff.mean),
                                     Seconds(st.ttff.median),    Seconds(st.ttff.p95),
                                     Seconds(st.ttff.max)};
  for (int r = 0; r < kStatRows; ++r) m_Stats->item(r, 0)->setText(values[r]);
  m_Histogram->SetValues(st.values);
  ShowControls();
}

// False for an empty path or before any run; otherwise the result of replacing the file's content
// with eval::TtffCsv of the cycles.
bool CViewTtff::ExportCsv(const QString& path) const {
  if (path.isEmpty() || !m_Runner) return false;
  return ReplaceFileContent(path.toStdString(), eval::TtffCsv(m_Runner->Cycles()));
}

// Cancelling the dialog gives an empty path and nothing is written.
void CViewTtff::AskAndExport() {
  const QString path =
      QFileDialog::getSaveFileName(this, QStringLiteral("Export TTFF Cycles"),
                                   QStringLiteral("ttff.csv"), QStringLiteral("CSV files (*.csv)"));
  if (path.isEmpty()) return;
  if (!ExportCsv(path))
    QMessageBox::warning(this, QStringLiteral("ZelvoDemo"),
                         QStringLiteral("Cannot write the file %1.").arg(path));
}

}  // namespace zelvo::gui
