// CViewAccuracy: the position accuracy of a receiver standing still. Its 3-D
// fixes against a reference (typed, the mean of the fixes, or one fix): the
// horizontal offsets as a scatter with the CEP50 and CEP95 circles and a
// scale, the horizontal and vertical error over time, and the statistics.
#pragma once

#include <QDialog>
#include <QWidget>
#include <optional>
#include <vector>

#include "evaluation/accuracy.h"
#include "views/view.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace zelvo::gui {

// The east and north offsets as dots round the reference, with the CEP50 and
// CEP95 circles, a cross through the reference and a scale bar.
class CAccuracyScatter : public QWidget {
  Q_OBJECT
 public:
  explicit CAccuracyScatter(QWidget* parent = nullptr);
  void SetData(const zelvo::eval::AccuracyStats* stats) {
    m_Stats = stats;
    update();
  }
  QSize sizeHint() const override { return {300, 300}; }
  QSize minimumSizeHint() const override { return {200, 200}; }
  // The metres from the centre to the edge of the plot (a 1-2-5 step).
  double RangeMetres() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const zelvo::eval::AccuracyStats* m_Stats = nullptr;
};

// The horizontal and vertical error of every fix, oldest on the left.
class CAccuracyErrorChart : public QWidget {
  Q_OBJECT
 public:
  explicit CAccuracyErrorChart(QWidget* parent = nullptr);
  void SetData(const zelvo::eval::AccuracyStats* stats) {
    m_Stats = stats;
    update();
  }
  QSize sizeHint() const override { return {500, 150}; }
  QSize minimumSizeHint() const override { return {240, 110}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const zelvo::eval::AccuracyStats* m_Stats = nullptr;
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

  const zelvo::eval::AccuracyStats& Stats() const { return m_Stats; }
  // The text of a row of the statistics table ("" for none).
  QString StatText(const QString& name) const;
  QPushButton* ReferenceButton() const { return m_SetRef; }
  QPushButton* ResetButton() const { return m_Reset; }

  QSize PreferredViewSize() const override { return {760, 560}; }

 protected:
  void Refresh() override;

 private:
  std::optional<zelvo::eval::Lla> LatestFix() const;

  zelvo::eval::CAccuracyCollector m_Collector;
  std::optional<zelvo::eval::Lla> m_Ref;
  zelvo::eval::AccuracyStats m_Stats;
  CAccuracyScatter* m_Scatter;
  CAccuracyErrorChart* m_Chart;
  QTableWidget* m_Table;
  QLabel* m_RefLabel;
  QPushButton* m_SetRef;
  QPushButton* m_Reset;
};

}  // namespace zelvo::gui
