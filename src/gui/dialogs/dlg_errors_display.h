// CDlgErrorsToDisplay: "Errors To Display", the Error view's choice of which
// receiver error classes it shows: notifications (Error IDs 1..18), warnings
// (4096..4109) and alerts (8192..8195).
#pragma once

#include <QDialog>
#include <array>

class QCheckBox;

namespace zelvo::gui {

class CDlgErrorsToDisplay : public QDialog {
  Q_OBJECT
 public:
  // show: notification, warning, alert.
  explicit CDlgErrorsToDisplay(const std::array<bool, 3>& show, QWidget* parent = nullptr);
  std::array<bool, 3> Result() const;

 private:
  std::array<QCheckBox*, 3> m_Boxes{};
};

}  // namespace zelvo::gui
