// CDlgTargetSw: "Select Target Software", the software family of the
// receiver and whether it is detected from the version reply.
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

 private:
  CTargetSoftware& m_Target;
  CIniFile& m_Ini;
  QButtonGroup* m_Rows;
  QCheckBox* m_AutoDetect;
  QPushButton* m_Cancel;
};

}  // namespace zelvo::gui
