// CSideBySide: two parts of a view beside each other when the width holds
// both, one above the other when it does not. Its minimum width is that of
// the narrow arrangement, so that a view in a scroll area never needs to
// scroll sideways to show either part.
#pragma once

#include <QWidget>

class QBoxLayout;
class QLayout;

namespace zelvo::gui {

class CSideBySide : public QWidget {
  Q_OBJECT
 public:
  // first goes left (or on top), second right (or below); the stretches
  // share the width between them when beside each other.
  CSideBySide(QWidget* first, QLayout* second, int firstStretch, int secondStretch,
              QWidget* parent = nullptr);

  // The width from which the parts go beside each other (by default both
  // minimum widths and the spacing).
  void SetSideBySideWidth(int width);
  int SideBySideWidth() const;
  bool SideBySide() const;

  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Arrange(int width);

  QWidget* m_First;
  QLayout* m_Second;
  QBoxLayout* m_Layout;
  int m_Wide = 0;  // 0: from the minimums
};

}  // namespace zelvo::gui
