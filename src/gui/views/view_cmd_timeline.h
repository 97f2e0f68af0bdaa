// CViewCommandTimeline: every command the program sent, newest last, with
// its time, port, name, parameters, MID/SID, length, bytes (an NMEA sentence
// as its text) and what became of it. The whole command shows in a row's
// tooltip and goes with Copy Row; the whole timeline can be saved as CSV.
#pragma once

#include <vector>

#include "monitor/command_timeline.h"
#include "views/view.h"

class QPushButton;
class QTableWidget;
class QTimer;

namespace zelvo::gui {

// The program's command timeline, fed by every source's send path.
CCommandTimeline& ProgramCommandTimeline();

class CViewCommandTimeline : public CView {
  Q_OBJECT
 public:
  explicit CViewCommandTimeline(QWidget* parent = nullptr, CCommandTimeline* timeline = nullptr);
  void OnInitialUpdate() override;
  void OnUpdate(int, CData*) override {}
  QSize PreferredViewSize() const override;

  // Runs the time-outs and shows what changed.
  void Refresh();
  // Copies the selected row (tab-separated) to the clipboard; false when no
  // row is selected.
  bool CopyRow();
  // Saves the CSV; the file is replaced whole or not at all.
  bool ExportCsv(const QString& path);

  QTableWidget* Table() const { return m_Table; }
  enum Column {
    kColTime,
    kColPort,
    kColName,
    kColParameters,
    kColMidSid,
    kColLength,
    kColHex,
    kColOutcome,
    kColumns
  };

 private:
  void AskAndExport();

  CCommandTimeline& m_Timeline;
  QTableWidget* m_Table;
  QPushButton* m_Copy;
  QPushButton* m_Export;
  QPushButton* m_Clear;
  QTimer* m_Timer;
  std::vector<TimelineEntry> m_Rows;
  std::uint64_t m_Shown = ~std::uint64_t{0};  // the timeline revision on screen
};

}  // namespace zelvo::gui
