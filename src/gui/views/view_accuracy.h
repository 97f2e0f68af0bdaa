// CViewAccuracy: the position accuracy of a receiver standing still. Its 3-D
// fixes against a reference (typed, the mean of the fixes, or one fix): the
// horizontal offsets as a scatter with the CEP50 and CEP95 circles and a
// scale, the horizontal and vertical error over time, and the statistics.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QWidget>
#include <optional>
#include <vector>

#include "evaluation/accuracy.h"
#include "views/view.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTableWidget;
class QTimer;

namespace zelvo::gui {

// What the plots draw, taken from the statistics when they are computed: a
// bounded number of points however many fixes there are (the statistics
// themselves are over every fix).
struct AccuracyPicture {
  static constexpr std::size_t kMaxDots = 2000;    // scatter dots drawn
  static constexpr std::size_t kMaxBuckets = 600;  // points of each error curve

  std::size_t fixes = 0;
  std::vector<zelvo::eval::Enu> dots;  // the offsets, evenly thinned out
  // The largest horizontal and vertical error of consecutive runs of fixes,
  // oldest first.
  std::vector<float> horizontal, vertical;
  double rangeMetres = 5.0;  // centre to edge of the scatter (a 1-2-5 step)
  double chartTop = 1.0;     // the error chart's top (a 1-2-5 step)
  double cep50 = 0.0, cep95 = 0.0;
  double meanE = 0.0, meanN = 0.0;
  bool refGiven = false;

  static AccuracyPicture From(const zelvo::eval::AccuracyStats& stats);
};

// The east and north offsets as dots round the reference, with the CEP50 and
// CEP95 circles, a cross through the reference and a scale bar.
class CAccuracyScatter : public QWidget {
  Q_OBJECT
 public:
  explicit CAccuracyScatter(QWidget* parent = nullptr);
  void SetData(const AccuracyPicture* picture) {
    m_Picture = picture;
    update();
  }
  QSize sizeHint() const override { return {300, 300}; }
  QSize minimumSizeHint() const override { return {200, 200}; }
  // The metres from the centre to the edge of the plot (a 1-2-5 step).
  double RangeMetres() const { return m_Picture != nullptr ? m_Picture->rangeMetres : 5.0; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const AccuracyPicture* m_Picture = nullptr;
};

// The horizontal and vertical error of every fix, oldest on the left.
class CAccuracyErrorChart : public QWidget {
  Q_OBJECT
 public:
  explicit CAccuracyErrorChart(QWidget* parent = nullptr);
  void SetData(const AccuracyPicture* picture) {
    m_Picture = picture;
    update();
  }
  QSize sizeHint() const override { return {500, 150}; }
  QSize minimumSizeHint() const override { return {240, 110}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const AccuracyPicture* m_Picture = nullptr;
};

// "Set Reference...": a typed point, the mean of the fixes so far, or the
// latest fix.
class CDlgAccuracyReference : public QDialog {
  Q_OBJECT
 public:
  enum class Choice { kTyped, kMean, kLatestFix };
  CDlgAccuracyReference(const std::optional<zelvo::eval::Lla>& current,
                        const std::optional<zelvo::eval::Lla>& mean,
                        const std::optional<zelvo::eval::Lla>& latest, QWidget* parent = nullptr);

  Choice Chosen() const;
  // The typed point; empty while a field does not hold a valid number.
  std::optional<zelvo::eval::Lla> Typed() const;
  QLineEdit* LatEdit() const { return m_Lat; }
  QLineEdit* LonEdit() const { return m_Lon; }
  QLineEdit* HeightEdit() const { return m_Height; }
  QRadioButton* TypedButton() const { return m_Typed; }
  QRadioButton* MeanButton() const { return m_Mean; }
  QRadioButton* FixButton() const { return m_Fix; }

  void accept() override;

 private:
  void UpdateOk();

  QRadioButton* m_Typed;
  QRadioButton* m_Mean;
  QRadioButton* m_Fix;
  QLineEdit* m_Lat;
  QLineEdit* m_Lon;
  QLineEdit* m_Height;
  QPushButton* m_Ok = nullptr;
  QLabel* m_Problem;
};

class CViewAccuracy : public CView {
  Q_OBJECT
 public:
  explicit CViewAccuracy(QWidget* parent = nullptr);
  void OnUpdate(int hint, CData* store) override;

  // The reference: a point, or none (the mean of the fixes, following them).
  void SetReference(const std::optional<zelvo::eval::Lla>& ref);
  const std::optional<zelvo::eval::Lla>& Reference() const { return m_Ref; }
  // Opens the Set Reference dialog and takes its choice.
  void AskReference();
  // Forgets every epoch; the reference stays.
  void ResetEpochs();

  // The statistics as last shown. New epochs are shown at most every
  // kRefreshMs (the statistics and the plots are computed again then), so
  // that a fast receiver costs no more than a slow one; when computing them
  // takes long (very many fixes), less often still.
  static constexpr int kRefreshMs = 500;
  // How long after the interval the last fixes wait for another delivery
  // to be shown with.
  static constexpr int kQuietMs = 100;
  const zelvo::eval::AccuracyStats& Stats() const { return m_Stats; }
  const AccuracyPicture& Picture() const { return m_Picture; }
  // The text of a row of the statistics table ("" for none).
  QString StatText(const QString& name) const;
  QPushButton* ReferenceButton() const { return m_SetRef; }
  QPushButton* ResetButton() const { return m_Reset; }

  QSize MinimumViewSize() const override;
  QSize PreferredViewSize() const override { return {760, 560}; }

 protected:
  void Refresh() override;

 private:
  std::optional<zelvo::eval::Lla> LatestFix() const;

  zelvo::eval::CAccuracyCollector m_Collector;
  std::optional<zelvo::eval::Lla> m_Ref;
  zelvo::eval::AccuracyStats m_Stats;
  AccuracyPicture m_Picture;
  QTimer* m_RefreshTimer;
  QScrollArea* m_Scroll;
  QWidget* m_Content;
  QElapsedTimer m_SinceRefresh;
  int m_RefreshInterval = kRefreshMs;
  CAccuracyScatter* m_Scatter;
  CAccuracyErrorChart* m_Chart;
  QTableWidget* m_Table;
  QLabel* m_RefLabel;
  QPushButton* m_SetRef;
  QPushButton* m_Reset;
};

}  // namespace zelvo::gui
