// CStatusPane: a permanent field of the status bar that gives way to the
// message pane: it asks for its whole text up to a width of its own and
// shows what fits, shortened in the middle, with the whole text as its
// tooltip when shortened.
#pragma once

#include <QLabel>

namespace zelvo::gui {

class CStatusPane : public QLabel {
 public:
  // Asks for at most widest average characters and takes at least narrowest.
  CStatusPane(int narrowest, int widest, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_Narrowest;
  int m_Widest;
};

}  // namespace zelvo::gui
