// CViewTtff: the TTFF Test view. The start type, the number of cycles, the
// timeout, the settle time and what counts as the first fix are chosen at
// the top; Start runs the core's TTFF runner against the open receiver and
// Stop ends it. A progress bar counts the cycles, the table lists every
// cycle as it ends, a histogram shows the spread of the TTFF and the
// statistics follow; Export CSV... writes the table.
#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "evaluation/ttff.h"
#include "views/view.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;

namespace zelvo::gui {

class CSideBySide;

// The TTFF of the fixed cycles as a histogram, with the count on the left
// and the seconds below.
class CTtffHistogram : public QWidget {
  Q_OBJECT
 public:
  explicit CTtffHistogram(QWidget* parent = nullptr);
  void SetValues(std::vector<double> values);
  QSize sizeHint() const override { return {360, 200}; }
  QSize minimumSizeHint() const override { return {220, 140}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<double> m_Values;
};

class CViewTtff : public CView {
  Q_OBJECT
 public:
  // link and clock replace the open receiver and the system clock (tests).
  explicit CViewTtff(QWidget* parent = nullptr, eval::ITtffLink* link = nullptr,
                     const IClock* clock = nullptr);
  ~CViewTtff() override;
  void OnInitialUpdate() override;
  void OnUpdate(int hint, CData* store) override;
  QSize PreferredViewSize() const override;

  // The plan the controls describe; an empty error text when it can run.
  eval::TtffPlan PlanFromControls(QString* error) const;
  // Start and Stop as the buttons do; Start says why it cannot start in the
  // status line.
  bool StartRun();
  void StopRun();
  // One tick of the runner and the display (every 100 ms while running).
  void Tick();
  bool ExportCsv(const QString& path) const;

  const eval::CTtffRunner* Runner() const { return m_Runner.get(); }
  QTableWidget* Table() const { return m_Table; }
  QProgressBar* Progress() const { return m_Progress; }
  QComboBox* StartType() const { return m_Start; }
  QSpinBox* Cycles() const { return m_Cycles; }
  QDoubleSpinBox* Timeout() const { return m_Timeout; }
  QDoubleSpinBox* Settle() const { return m_Settle; }
  QComboBox* Criterion() const { return m_Criterion; }
  QLineEdit* Reference() const { return m_Reference; }
  QDoubleSpinBox* Within() const { return m_Within; }
  const CSideBySide* Results() const { return m_Results; }
  QString StatusText() const;
  // The statistics as shown: cycles, timeouts, min, mean, median, p95, max.
  QString StatisticText(int row) const;

  enum Column {
    kColCycle,
    kColStart,
    kColResult,
    kColTtff,
    kColSvs,
    kColHdop,
    kColError,
    kColumns
  };
  enum StatRow {
    kStatCycles,
    kStatTimeouts,
    kStatMin,
    kStatMean,
    kStatMedian,
    kStatP95,
    kStatMax,
    kStatRows
  };

 private:
  void ShowRun();
  void ShowControls();
  void AskAndExport();

  eval::ITtffLink* m_TestLink;
  const IClock* m_Clock;
  std::unique_ptr<eval::ITtffLink> m_Link;
  std::unique_ptr<eval::CTtffRunner> m_Runner;
  std::size_t m_RowsShown = 0;

  QComboBox* m_Start;
  QSpinBox* m_Cycles;
  QDoubleSpinBox* m_Timeout;
  QDoubleSpinBox* m_Settle;
  QComboBox* m_Criterion;
  QLineEdit* m_Reference;
  QDoubleSpinBox* m_Within;
  QPushButton* m_StartButton;
  QPushButton* m_StopButton;
  QPushButton* m_Export;
  QProgressBar* m_Progress;
  QLabel* m_Status;
  QTableWidget* m_Table;
  CTtffHistogram* m_Histogram;
  QTableWidget* m_Stats;
  CSideBySide* m_Results;
  QTimer* m_Timer;
};

}  // namespace zelvo::gui
