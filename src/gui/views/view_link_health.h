// CViewLinkHealth: the health of the byte stream from the receiver, per source
// (main and auxiliary), since the source opened and over the last ten
// seconds: bytes, messages, framing faults, resync, epoch gaps, the age of
// the last message, OkToSend with the bytes held, reconnections; messages per
// second per MID; a strip chart of bytes per second; a Reset button.
#pragma once

#include <QWidget>

#include "views/view.h"

class QBoxLayout;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;
class CSrcData;

namespace zelvo::gui {

// Bytes per second of the last minute, main and auxiliary, as two lines.
class CByteRateChart : public QWidget {
  Q_OBJECT
 public:
  explicit CByteRateChart(QWidget* parent = nullptr);
  void SetSeries(std::vector<std::uint32_t> main, std::vector<std::uint32_t> aux);
  QSize sizeHint() const override { return {400, 90}; }
  QSize minimumSizeHint() const override { return {200, 70}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<std::uint32_t> m_Main, m_Aux;
};

class CViewLinkHealth : public CView {
  Q_OBJECT
 public:
  explicit CViewLinkHealth(QWidget* parent = nullptr);
  void OnInitialUpdate() override;
  void OnUpdate(int hint, CData* store) override;

  // Reads the counters again (every second while shown).
  void Refresh();
  // Back to zero for both sources.
  void ResetCounters();

  // Rows of the counter table, in order.
  enum Row {
    kRowBytes,
    kRowFrames,
    kRowNmea,
    kRowBadChecksums,
    kRowLengthFaults,
    kRowTailFaults,
    kRowBrokenNmea,
    kRowSkipped,
    kRowEpochGaps,
    kRowReconnects,
    kRowLastMessage,
    kRowOkToSend,
    kRowHeldBytes,
    kRowCount
  };
  // Columns: main since open, main last 10 s, aux since open, aux last 10 s.
  QString Cell(int row, int column) const;
  QTableWidget* MidTable() const { return m_Mids; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The tables side by side when the window is wide enough for both, the
  // MID table under the counters otherwise.
  void ArrangeTables();
  // The counter table as large as its shown columns and rows, so that it
  // never scrolls inside the view (the view scrolls up and down instead);
  // the view's minimum width holds it beside a vertical scroll bar.
  void FitCounters();
  int CountersWidth() const;
  // The open source that counts (a port, or a recording played back).
  CSrcData* Source(bool aux) const;
  void FillColumn(int column, CSrcData* source);

  QTableWidget* m_Counters;
  QTableWidget* m_Mids;
  QBoxLayout* m_Tables;
  CByteRateChart* m_Chart;
  QLabel* m_Source;
  QPushButton* m_Reset;
  QTimer* m_Timer;
};

}  // namespace zelvo::gui
