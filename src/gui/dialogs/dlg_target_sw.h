// CDlgTargetSw: "Select Target Software", the software family of the
// receiver and whether it is detected from the version reply. With no family
// chosen yet it is left only through OK: Cancel is disabled, Escape does
// nothing and the window has no close button.
#pragma once

#include <QDialog>

class CIniFile;
class QButtonGroup;
class QCheckBox;
class QPushButton;

namespace zelvo {
class CTargetSoftware;
}

namespace zelvo::gui {

using zelvo::CTargetSoftware;

class CDlgTargetSw : public QDialog {
  Q_OBJECT
 public:
  CDlgTargetSw(CTargetSoftware& target, CIniFile& ini, QWidget* parent = nullptr);

  int SelectedNumber() const;
  bool CancelEnabled() const;
  void accept() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  CTargetSoftware& m_Target;
  CIniFile& m_Ini;
  QButtonGroup* m_Rows;
  QCheckBox* m_AutoDetect;
  QPushButton* m_Cancel;
};

}  // namespace zelvo::gui
