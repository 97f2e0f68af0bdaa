/*
 * Collects fixes from the document's decoded messages and shows how far they scatter around a
 * reference position. Each accepted update feeds the collector. Refresh, held back to a rate that
 * tracks its own cost, computes the statistics against the chosen reference (none means the mean
 * of the fixes). It then reduces them to an AccuracyPicture with thinned dots, bucketed error
 * peaks and rounded ranges. The scatter and the error chart both paint from that one member
 * picture, and the table and label show the figures. The Set Reference dialog returns a typed
 * position, the current mean or the latest fix, and Reset empties the collector.
 */
#include "views/view_accuracy.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "messages/cdata.h"
#include "platform/host.h"
#include "views/side_by_side.h"

namespace zelvo::gui {

using zelvo::eval::AccuracyStats;
using zelvo::eval::Lla;

namespace {

// The smallest of 1, 2, 5 times a power of ten that is at least v.
double NiceStep(double v) {
  // Zero, negative, NaN and infinite inputs all give 1. Otherwise p is the power of ten at or
  // below v; for example 0.37 gives p = 0.1 and then 0.5, 3 gives 5, and 200 gives 200. The 1e-9
  // tolerance keeps a value that is a nice step plus rounding noise from jumping to the next step.
  if (!(v > 0) || !std::isfinite(v)) return 1.0;
  const double p = std::pow(10.0, std::floor(std::log10(v)));
  for (const double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= v * (1 - 1e-9)) return m * p;
  // Reached only if even ten times p falls short of v.
  return 10 * p;
}

QString MetresText(double v) {
  if (!std::isfinite(v)) return QStringLiteral("-");
  // The decimals shrink as the number grows: 2.5 gives "2.500 m" and 123.456 gives "123.46 m".
  // Negative offsets are below 10, so they keep three decimals, e.g. "-8888.888 m", the width the
  // table is sized for.
  return QStringLiteral("%1 m").arg(v, 0, 'f', v < 10 ? 3 : (v < 1000 ? 2 : 1));
}

// A length for the scale bar: "50 cm", "2 m", "1 km".
QString ScaleText(double metres) {
  // 0.25 gives "25 cm", 2 gives "2 m" and 1500 gives "1.5 km"; 'g' with 3 keeps three significant
  // digits.
  if (metres < 1) return QStringLiteral("%1 cm").arg(std::lround(metres * 100));
  if (metres >= 1000) return QStringLiteral("%1 km").arg(metres / 1000, 0, 'g', 3);
  return QStringLiteral("%1 m").arg(metres, 0, 'g', 3);
}

// The horizontal colour marks both the scatter dots and the horizontal curve, so the two widgets
// read alike.
const QColor kHorizontalColour(30, 90, 200);
const QColor kVerticalColour(200, 60, 40);
const QColor kCep50Colour(20, 140, 60);
const QColor kCep95Colour(220, 120, 0);

// The order here must match the values array in Refresh. The table's row count comes from this
// array, and StatText looks rows up by these names.
const char* const kRows[] = {"Epochs",        "3-D fixes",     "Availability", "CEP50",
                             "CEP95",         "2DRMS",         "V50",          "V95",
                             "Mean offset E", "Mean offset N", "Mean offset U"};

}  // namespace

// ------------------------------------------------------------------ picture

AccuracyPicture AccuracyPicture::From(const AccuracyStats& stats) {
  AccuracyPicture pic;
  const std::vector<zelvo::eval::Enu>& offsets = stats.offsets;
  const std::size_t n = offsets.size();
  pic.fixes = n;
  pic.cep50 = stats.cep50;
  pic.cep95 = stats.cep95;
  pic.meanE = stats.meanE;
  pic.meanN = stats.meanN;
  pic.refGiven = stats.refGiven;
  // With no offsets the picture keeps its default range, dots and curves; only the summary figures
  // are copied.
  if (n == 0) return pic;

  // Scatter range: every dot in view, unless a few far ones would shrink the
  // cloud to a point.
  double far = 0;
  for (const auto& o : offsets) far = std::max(far, std::hypot(o.e, o.n));
  // The farthest dot is capped at four times CEP95 but never set below CEP95. For example, CEP95 2
  // m with one dot 30 m out gives far = 8, then 8.4 after the 5 % margin, and a range of 10 m.
  if (std::isfinite(stats.cep95)) far = std::max(std::min(far, 4 * stats.cep95), stats.cep95);
  // The 0.5 m floor gives a cloud of identical fixes a range of 0.5 m rather than a zero range.
  pic.rangeMetres = NiceStep(std::max(far * 1.05, 0.5));

  // Dots spread evenly over the whole run, the newest always among them.
  const std::size_t dots = std::min(n, kMaxDots);
  pic.dots.reserve(dots);
  // Index k counts back from the newest fix in steps of n/dots. Were n 10 and dots 4, the indices
  // would be 9, 7, 4 and 2. When dots equals n every fix is taken. The reverse then puts the dots
  // oldest first.
  for (std::size_t k = 0; k < dots; ++k) pic.dots.push_back(offsets[(n - 1) - k * n / dots]);
  std::reverse(pic.dots.begin(), pic.dots.end());

  // The error curves: the peak of each run of fixes, so that no outlier is
  // thinned away.
  const std::size_t buckets = std::min(n, kMaxBuckets);
  pic.horizontal.assign(buckets, 0.0F);
  pic.vertical.assign(buckets, 0.0F);
  std::vector<double> all;
  all.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    const double h = std::hypot(offsets[i].e, offsets[i].n);
    const double v = std::fabs(offsets[i].u);
    // Buckets cover consecutive fixes in order and never reach `buckets`. With n = 10 and 4
    // buckets, fixes 0-2, 3-4, 5-7 and 8-9 fall into buckets 0 to 3.
    const std::size_t b = i * buckets / n;
    pic.horizontal[b] = std::max(pic.horizontal[b], static_cast<float>(h));
    pic.vertical[b] = std::max(pic.vertical[b], static_cast<float>(v));
    all.push_back(h);
    all.push_back(v);
  }
  // A few wild fixes do not flatten the rest: the top is the 99th percentile.
  const auto at = all.begin() + static_cast<long>(all.size() * 99 / 100);
  std::nth_element(all.begin(), at, all.end());
  // The chart top is at least 1 m, so small errors do not stretch a flat line across the plot.
  pic.chartTop = NiceStep(std::max(*at, 1.0));
  return pic;
}

// ------------------------------------------------------------------ scatter

CAccuracyScatter::CAccuracyScatter(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CAccuracyScatter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Qt::white);
  const QFontMetrics fm(font());
  // The margin leaves room for the N and E letters. The plot is the largest centred square that
  // fits, at least 10 px wide, and its half-width maps to `range` metres.
  const int margin = fm.height() + 4;
  const int side = std::max(10, std::min(width(), height()) - 2 * margin);
  const QPointF centre(width() / 2.0, height() / 2.0);
  const double radiusPx = side / 2.0;
  const double range = RangeMetres();
  const double perMetre = radiusPx / range;
  const QRectF plot(centre.x() - radiusPx, centre.y() - radiusPx, side, side);

  // Frame, rings at half and full range, the cross through the reference.
  p.setPen(QPen(QColor(200, 200, 200), 1));
  p.drawRect(plot);
  p.drawEllipse(centre, radiusPx / 2, radiusPx / 2);
  p.drawLine(QPointF(plot.left(), centre.y()), QPointF(plot.right(), centre.y()));
  p.drawLine(QPointF(centre.x(), plot.top()), QPointF(centre.x(), plot.bottom()));
  p.setPen(Qt::black);
  p.drawText(QRectF(centre.x() - 20, plot.top() - margin, 40, margin),
             Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("N"));
  p.drawText(QRectF(plot.right() + 2, centre.y() - margin / 2.0, margin, margin),
             Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("E"));

  p.save();
  p.setClipRect(plot);
  if (m_Picture != nullptr) {
    QColor dot = kHorizontalColour;
    dot.setAlpha(110);
    // Round points of one pen: one call for every dot.
    QPolygonF points;
    points.reserve(static_cast<int>(m_Picture->dots.size()));
    for (const auto& o : m_Picture->dots)
      points << QPointF(centre.x() + o.e * perMetre, centre.y() - o.n * perMetre);
    // A wide pen with round caps turns each point into a round dot.
    p.setPen(QPen(dot, 4.4, Qt::SolidLine, Qt::RoundCap));
    p.drawPoints(points);
    p.setBrush(Qt::NoBrush);
    const auto circle = [&](double metres, const QColor& c) {
      // A NaN radius, as when there are no fixes, draws no circle.
      if (!std::isfinite(metres)) return;
      p.setPen(QPen(c, 2));
      p.drawEllipse(centre, metres * perMetre, metres * perMetre);
    };
    circle(m_Picture->cep50, kCep50Colour);
    circle(m_Picture->cep95, kCep95Colour);
    // The mean of the fixes, where it is not the reference itself.
    if (m_Picture->fixes > 0 && m_Picture->refGiven) {
      const QPointF m(centre.x() + m_Picture->meanE * perMetre,
                      centre.y() - m_Picture->meanN * perMetre);
      p.setPen(QPen(Qt::black, 2));
      p.drawLine(m + QPointF(-5, -5), m + QPointF(5, 5));
      p.drawLine(m + QPointF(-5, 5), m + QPointF(5, -5));
    }
  }
  p.restore();

  // Legend at the top left inside the plot, the scale bar at the bottom left.
  p.setPen(Qt::black);
  const int line = fm.height();
  const QPointF legend(plot.left() + 6, plot.top() + 4);
  const auto legendRow = [&](int row, const QColor& c, const QString& text) {
    const double y = legend.y() + row * line;
    p.fillRect(QRectF(legend.x(), y + line / 2.0 - 1.5, 14, 3), c);
    p.setPen(Qt::black);
    p.drawText(QRectF(legend.x() + 18, y, plot.width() - 24, line),
               Qt::AlignLeft | Qt::AlignVCenter, text);
  };
  const double cep50 = m_Picture != nullptr ? m_Picture->cep50 : NAN;
  const double cep95 = m_Picture != nullptr ? m_Picture->cep95 : NAN;
  legendRow(0, kCep50Colour, QStringLiteral("CEP50 ") + MetresText(cep50));
  legendRow(1, kCep95Colour, QStringLiteral("CEP95 ") + MetresText(cep95));
  // The scale bar spans half the range, the same length as the radius of the inner ring: a 10 m
  // range gives a 5 m bar.
  const double bar = range / 2;
  const double barPx = bar * perMetre;
  const double y = plot.bottom() - 8;
  p.setPen(QPen(Qt::black, 2));
  p.drawLine(QPointF(plot.left() + 8, y), QPointF(plot.left() + 8 + barPx, y));
  p.drawLine(QPointF(plot.left() + 8, y - 4), QPointF(plot.left() + 8, y + 2));
  p.drawLine(QPointF(plot.left() + 8 + barPx, y - 4), QPointF(plot.left() + 8 + barPx, y + 2));
  p.drawText(QRectF(plot.left() + 8, y - 4 - line, barPx + 60, line),
             Qt::AlignLeft | Qt::AlignBottom, ScaleText(bar));
  // Drawn over the empty plot both before any picture is set and when the picture has no fixes.
  if (m_Picture == nullptr || m_Picture->fixes == 0)
    p.drawText(plot, Qt::AlignCenter, QStringLiteral("No 3-D fix yet"));
}

// --------------------------------------------------------------- error chart

CAccuracyErrorChart::CAccuracyErrorChart(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void CAccuracyErrorChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Qt::white);
  const QFontMetrics fm(font());
  const int line = fm.height();
  // The left margin is wide enough for an axis label of this width.
  const int left = fm.horizontalAdvance(QStringLiteral("888.8 m")) + 8;
  // One line above the plot is kept for the legend, and one below for the fix count.
  const QRectF plot(left, line + 6, std::max(10, width() - left - 10),
                    std::max(10, height() - 2 * line - 12));
  const std::size_t n = m_Picture != nullptr ? m_Picture->fixes : 0;
  const double top = m_Picture != nullptr ? m_Picture->chartTop : 1.0;

  p.setPen(QPen(QColor(210, 210, 210), 1));
  for (int k = 0; k <= 2; ++k) {
    const double y = plot.bottom() - plot.height() * k / 2;
    p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
  }
  p.setPen(Qt::black);
  for (int k = 0; k <= 2; ++k) {
    // Gridlines and labels sit at 0, half and the full chart top: a top of 5 gives 0, 2.5 and 5 m.
    const double y = plot.bottom() - plot.height() * k / 2;
    p.drawText(QRectF(0, y - line / 2.0, left - 4, line), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("%1 m").arg(top * k / 2, 0, 'g', 3));
  }
  p.drawText(QRectF(plot.left(), plot.bottom() + 2, plot.width(), line),
             Qt::AlignRight | Qt::AlignTop,
             n > 0 ? QStringLiteral("%1 fixes, oldest left").arg(n) : QStringLiteral("no fixes"));
  // Legend above the plot.
  const auto legend = [&](double x, const QColor& c, const QString& text) {
    p.fillRect(QRectF(x, 3 + line / 2.0 - 1.5, 14, 3), c);
    p.setPen(Qt::black);
    p.drawText(QRectF(x + 18, 3, 200, line), Qt::AlignLeft | Qt::AlignVCenter, text);
    // Returns where the next entry starts, so the vertical entry follows the horizontal one.
    return x + 18 + fm.horizontalAdvance(text) + 16;
  };
  double x = legend(plot.left(), kHorizontalColour, QStringLiteral("horizontal error"));
  legend(x, kVerticalColour, QStringLiteral("vertical error"));
  // n is at least 2 only when a picture is set, so the dereference here always has one. A single
  // bucket has no line to draw.
  if (n < 2 || m_Picture->horizontal.size() < 2) return;

  p.save();
  p.setClipRect(plot.adjusted(-1, -1, 1, 1));
  const auto series = [&](const std::vector<float>& values, const QColor& c) {
    const std::size_t m = values.size();
    QPolygonF line;
    line.reserve(static_cast<int>(m));
    for (std::size_t i = 0; i < m; ++i)
      line << QPointF(
          plot.left() + plot.width() * static_cast<double>(i) / static_cast<double>(m - 1),
          plot.bottom() - plot.height() * std::min<double>(values[i], top * 1.02) / top);
    p.setPen(QPen(c, 1.2));
    p.drawPolyline(line);
  };
  // Vertical is drawn first, so the horizontal curve lies on top where they cross.
  series(m_Picture->vertical, kVerticalColour);
  series(m_Picture->horizontal, kHorizontalColour);
  p.restore();
}

// ------------------------------------------------------- reference dialog

CDlgAccuracyReference::CDlgAccuracyReference(const std::optional<Lla>& current,
                                             const std::optional<Lla>& mean,
                                             const std::optional<Lla>& latest, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Set Reference"));
  auto* layout = new QVBoxLayout(this);
  m_Typed = new QRadioButton(QStringLiteral("&Typed position (WGS-84)"), this);
  layout->addWidget(m_Typed);
  auto* form = new QFormLayout;
  form->setContentsMargins(24, 0, 0, 0);
  m_Lat = new QLineEdit(this);
  m_Lon = new QLineEdit(this);
  m_Height = new QLineEdit(this);
  m_Lat->setPlaceholderText(QStringLiteral("-90 to 90, north positive"));
  m_Lon->setPlaceholderText(QStringLiteral("-180 to 180, east positive"));
  m_Height->setPlaceholderText(QStringLiteral("above the ellipsoid"));
  form->addRow(QStringLiteral("&Latitude [deg]:"), m_Lat);
  form->addRow(QStringLiteral("L&ongitude [deg]:"), m_Lon);
  form->addRow(QStringLiteral("&Height [m]:"), m_Height);
  layout->addLayout(form);
  const auto pointText = [](const std::optional<Lla>& p) {
    return p ? QStringLiteral(" (%1, %2, %3 m)")
                   .arg(p->latDeg, 0, 'f', 7)
                   .arg(p->lonDeg, 0, 'f', 7)
                   .arg(p->h, 0, 'f', 1)
             : QStringLiteral(" (no 3-D fix yet)");
  };
  m_Mean = new QRadioButton(QStringLiteral("Current &mean of the fixes") + pointText(mean), this);
  m_Fix = new QRadioButton(QStringLiteral("Current &fix") + pointText(latest), this);
  // An option with no position behind it cannot be chosen.
  m_Mean->setEnabled(mean.has_value());
  m_Fix->setEnabled(latest.has_value());
  layout->addWidget(m_Mean);
  layout->addWidget(m_Fix);
  m_Problem = new QLabel(this);
  m_Problem->setStyleSheet(QStringLiteral("color: #b00000"));
  layout->addWidget(m_Problem);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  m_Ok = buttons->button(QDialogButtonBox::Ok);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // The fields start from the reference in use, else the mean, else the latest fix; with none of
  // these they stay empty and OK stays disabled.
  const std::optional<Lla> start = current ? current : (mean ? mean : latest);
  if (start) {
    m_Lat->setText(QString::number(start->latDeg, 'f', 9));
    m_Lon->setText(QString::number(start->lonDeg, 'f', 9));
    m_Height->setText(QString::number(start->h, 'f', 3));
  }
  m_Typed->setChecked(true);
  for (QLineEdit* e : {m_Lat, m_Lon, m_Height}) {
    // textChanged also fires for programmatic text, so validation follows every change. textEdited
    // fires only for the user's typing, which switches the choice back to the typed position.
    connect(e, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(e, &QLineEdit::textEdited, this, [this] { m_Typed->setChecked(true); });
  }
  for (QRadioButton* b : {m_Typed, m_Mean, m_Fix})
    connect(b, &QRadioButton::toggled, this, [this] { UpdateOk(); });
  // Sets the message and the OK state for the first time, before any signal has fired.
  UpdateOk();
}

CDlgAccuracyReference::Choice CDlgAccuracyReference::Chosen() const {
  if (m_Mean->isChecked()) return Choice::kMean;
  if (m_Fix->isChecked()) return Choice::kLatestFix;
  // When neither other button is checked, the typed position counts as chosen.
  return Choice::kTyped;
}

std::optional<Lla> CDlgAccuracyReference::Typed() const {
  bool ok[3] = {};
  // Empty or non-numeric text fails the conversion and gives no position.
  const double lat = m_Lat->text().trimmed().toDouble(&ok[0]);
  const double lon = m_Lon->text().trimmed().toDouble(&ok[1]);
  const double h = m_Height->text().trimmed().toDouble(&ok[2]);
  if (!ok[0] || !ok[1] || !ok[2]) return std::nullopt;
  // The checks are negated so that a NaN, which fails every comparison, is rejected too. The
  // height is limited to 1e7 m either side of the ellipsoid.
  if (!(lat >= -90 && lat <= 90) || !(lon >= -180 && lon <= 180) || !(std::fabs(h) <= 1e7))
    return std::nullopt;
  return Lla{lat, lon, h};
}

void CDlgAccuracyReference::UpdateOk() {
  // A bad field matters only while the typed position is chosen; picking the mean or the fix
  // clears the message and enables OK.
  const bool typedBad = Chosen() == Choice::kTyped && !Typed();
  m_Problem->setText(typedBad ? QStringLiteral("Give latitude, longitude and height as numbers.")
                              : QString());
  if (m_Ok != nullptr) m_Ok->setEnabled(!typedBad);
}

void CDlgAccuracyReference::accept() {
  // Validated again here, because accept can be reached without the enabled OK button. Typed() is
  // therefore always a position after an accepted typed choice.
  if (Chosen() == Choice::kTyped && !Typed()) return;
  QDialog::accept();
}

// --------------------------------------------------------------------- view

CViewAccuracy::CViewAccuracy(QWidget* parent) : CView(kSlotAccuracy, parent) {
  // The content scrolls up and down when the window is smaller than it (a
  // tile among many); the scatter and the statistics go one above the other
  // when the width does not hold both.
  auto* scroll = new QScrollArea(this);
  m_Scroll = scroll;
  scroll->setObjectName(QStringLiteral("formScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // The content has no parent until setWidget below hands it to the scroll area.
  auto* content = new QWidget;
  m_Content = content;
  m_Scatter = new CAccuracyScatter(content);
  m_Chart = new CAccuracyErrorChart(content);
  m_Table = new QTableWidget(static_cast<int>(std::size(kRows)), 2, content);
  m_Table->horizontalHeader()->hide();
  m_Table->verticalHeader()->hide();
  m_Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_Table->setSelectionMode(QAbstractItemView::NoSelection);
  m_Table->setFocusPolicy(Qt::NoFocus);
  m_Table->setShowGrid(false);
  m_Table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  for (int r = 0; r < m_Table->rowCount(); ++r) {
    m_Table->setItem(r, 0, new QTableWidgetItem(QString::fromUtf8(kRows[r])));
    auto* value = new QTableWidgetItem(QStringLiteral("-"));
    value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_Table->setItem(r, 1, value);
  }
  m_Table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_RefLabel = new QLabel(content);
  m_RefLabel->setWordWrap(true);
  m_RefLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_SetRef = new QPushButton(QStringLiteral("Set &Reference..."), content);
  m_SetRef->setToolTip(
      QStringLiteral("Measure against a typed position, the current mean of the fixes or the "
                     "current fix"));
  m_Reset = new QPushButton(QStringLiteral("Rese&t"), content);
  m_Reset->setToolTip(QStringLiteral("Forget the epochs so far; the reference stays"));
  connect(m_SetRef, &QPushButton::clicked, this, [this] { AskReference(); });
  connect(m_Reset, &QPushButton::clicked, this, [this] { ResetEpochs(); });

  auto* side = new QVBoxLayout;
  side->addWidget(m_Table);
  side->addWidget(m_RefLabel);
  side->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_SetRef);
  buttons->addWidget(m_Reset);
  side->addLayout(buttons);
  auto* top = new CSideBySide(m_Scatter, side, 3, 2, content);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(6, 6, 6, 6);
  // The scatter with the table takes three parts of the height and the chart one.
  layout->addWidget(top, 3);
  layout->addWidget(m_Chart, 1);
  scroll->setWidget(content);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);

  // The table shows every row without scrolling.
  m_Table->resizeColumnsToContents();
  int tableHeight = 2 * m_Table->frameWidth();
  // Rows must be sized to their contents before the header length is read. The fixed height is
  // then the frame plus the sum of the row heights.
  m_Table->resizeRowsToContents();
  // The rows keep that height: each holds one line, and a new value does
  // not have every row measured again.
  m_Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  tableHeight += m_Table->verticalHeader()->length();
  m_Table->setFixedHeight(tableHeight);
  // Wide enough for the longest row name beside a long offset value.
  m_Table->setMinimumWidth(
      m_Table->fontMetrics().horizontalAdvance(QStringLiteral("Mean offset N  -8888.888 m")) +
      2 * m_Table->frameWidth() + 24);
  m_Table->horizontalHeader()->setStretchLastSection(true);
  // Single-shot timer that shows the last fixes once no more arrive.
  m_RefreshTimer = new QTimer(this);
  m_RefreshTimer->setSingleShot(true);
  connect(m_RefreshTimer, &QTimer::timeout, this, [this] { Refresh(); });
  // Fills the table with the empty statistics and starts m_SinceRefresh, which OnUpdate reads from
  // the first message on.
  Refresh();
}

QSize CViewAccuracy::MinimumViewSize() const {
  // Up and down the content scrolls; across it never has to.
  QSize minimum = CView::MinimumViewSize();
  // The content's own minimum width, plus the vertical bar and the frame, keeps a horizontal
  // scroll bar from ever appearing.
  const int bar = m_Scroll->verticalScrollBar()->sizeHint().width();
  minimum.setWidth(std::max(
      minimum.width(), m_Content->minimumSizeHint().width() + bar + 2 * m_Scroll->frameWidth()));
  return minimum;
}

void CViewAccuracy::OnUpdate(int hint, CData* store) {
  // Only a decoded message with id 2 feeds the collector; other messages and hints are ignored.
  if (hint == kHintMessage && store != nullptr && store->mid == 2 && !store->lastWasUnknown) {
    m_Collector.OnMessage(*store);
    // Shown once an interval has passed since the last refresh, with the
    // delivery that brought the fix, so that the view is repainted with the
    // other views and not in a repaint of its own between deliveries. The
    // timer shows the last fixes when no more come.
    const qint64 left = m_RefreshInterval - m_SinceRefresh.elapsed();
    if (left <= 0) {
      m_RefreshTimer->stop();
      // Once due, the refresh joins the current delivery through RefreshLater, and the pending
      // timer is dropped.
      RefreshLater();
    } else if (!m_RefreshTimer->isActive()) {
      m_RefreshTimer->start(static_cast<int>(left) + kQuietMs);
    }
  } else if (hint == kHintInitial) {
    Refresh();
  }
}

void CViewAccuracy::SetReference(const std::optional<Lla>& ref) {
  // No reference means the statistics take the mean of the fixes as their reference.
  m_Ref = ref;
  Refresh();
}

std::optional<Lla> CViewAccuracy::LatestFix() const {
  if (m_Collector.Fixes().empty()) return std::nullopt;
  // The collector's newest fix is converted from ECEF to latitude, longitude and height.
  return zelvo::eval::EcefToLla(m_Collector.Fixes().back().pos);
}

void CViewAccuracy::AskReference() {
  std::optional<Lla> mean;
  // Computed without a reference, the statistics' reference is the mean of the fixes.
  if (!m_Collector.Fixes().empty()) mean = m_Collector.Compute(std::nullopt).ref;
  CDlgAccuracyReference dlg(m_Ref, mean, LatestFix(), this);
  if (dlg.exec() != QDialog::Accepted) return;
  switch (dlg.Chosen()) {
    case CDlgAccuracyReference::Choice::kTyped:
      SetReference(dlg.Typed());
      break;
    case CDlgAccuracyReference::Choice::kMean:
      // The mean and the fix are checked again, because either may be absent even though its
      // button is disabled then.
      if (mean) SetReference(mean);
      break;
    case CDlgAccuracyReference::Choice::kLatestFix:
      if (const auto fix = LatestFix()) SetReference(fix);
      break;
  }
}

void CViewAccuracy::ResetEpochs() {
  // Only the epochs go; m_Ref is left as it was.
  m_Collector.Clear();
  Refresh();
}

QString CViewAccuracy::StatText(const QString& name) const {
  for (int r = 0; r < m_Table->rowCount(); ++r)
    if (m_Table->item(r, 0)->text() == name) return m_Table->item(r, 1)->text();
  // An unknown row name gives an empty string.
  return {};
}

void CViewAccuracy::Refresh() {
  m_RefreshTimer->stop();
  // Cancelling here turns a refresh already queued by RefreshLater into a no-op, so one refresh
  // covers both.
  CancelRefresh();
  m_SinceRefresh.start();
  m_Stats = m_Collector.Compute(m_Ref);
  m_Picture = AccuracyPicture::From(m_Stats);
  // The statistics sort every fix: a test of hours at a high rate waits
  // longer between refreshes, so that they never take more than about a
  // twentieth of the time.
  m_RefreshInterval = static_cast<int>(
      std::clamp<qint64>(20 * m_SinceRefresh.elapsed(), kRefreshMs, 20 * kRefreshMs));
  const AccuracyStats& s = m_Stats;
  const QString values[] = {
      QString::number(s.epochs),
      QString::number(s.fix3d),
      s.epochs > 0 ? QStringLiteral("%1 %").arg(s.availabilityPct, 0, 'f', 1) : QStringLiteral("-"),
      MetresText(s.cep50),
      MetresText(s.cep95),
      MetresText(s.drms2),
      MetresText(s.v50),
      MetresText(s.v95),
      MetresText(s.meanE),
      MetresText(s.meanN),
      MetresText(s.meanU),
  };
  for (int r = 0; r < m_Table->rowCount(); ++r) m_Table->item(r, 1)->setText(values[r]);
  QString ref;
  // Coordinates are shown once there is a given reference or at least one 3-D fix to average;
  // before that the label only names the mean.
  if (s.refGiven || s.fix3d > 0)
    ref = QStringLiteral("Reference: %1, %2, %3 m\n(%4)")
              .arg(s.ref.latDeg, 0, 'f', 7)
              .arg(s.ref.lonDeg, 0, 'f', 7)
              .arg(s.ref.h, 0, 'f', 2)
              .arg(s.refGiven ? QStringLiteral("fixed") : QStringLiteral("mean of the fixes"));
  else
    ref = QStringLiteral("Reference: the mean of the fixes");
  m_RefLabel->setText(ref);
  // Both widgets get the address of the member picture, which lives as long as the view and is
  // replaced in place on each refresh.
  m_Scatter->SetData(&m_Picture);
  m_Chart->SetData(&m_Picture);
}

}  // namespace zelvo::gui
