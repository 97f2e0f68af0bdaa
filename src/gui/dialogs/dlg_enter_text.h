// CDlgEnterText: "Enter Text Message To Insert Into Logfile", a multi-line
// text that Put Text in Log File writes with the time the dialog opened.
#pragma once

#include <QDialog>
#include <cstdint>

class QPlainTextEdit;

namespace zelvo::gui {

class CDlgEnterText : public QDialog {
  Q_OBJECT
 public:
  explicit CDlgEnterText(QWidget* parent = nullptr);
  QString Text() const;
  void SetText(const QString& text);
  // Seconds since 1970 when the dialog opened.
  std::int64_t OpenedAt() const { return m_OpenedAt; }

 private:
  QPlainTextEdit* m_Edit;
  std::int64_t m_OpenedAt;
};

}  // namespace zelvo::gui
