#include "views/view_connection.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zelvo::gui {

CViewConnection::CViewConnection(QWidget* parent) : CView(kSlotConnection, parent) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("You are connected"), this));
}

}  // namespace zelvo::gui
