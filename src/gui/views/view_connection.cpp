#include "views/view_connection.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/feed_doc.h"
#include "platform/host.h"

namespace zelvo::gui {

CViewConnection::CViewConnection(QWidget* parent) : CView(kSlotConnection, parent) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("You are connected"), this));
  m_Nmea = new QLabel(this);
  m_Nmea->setObjectName(QStringLiteral("nmeaOutput"));
  layout->addWidget(m_Nmea);
  // The view is made once the source is open: the output is there already.
  ShowNmeaOutput();
}

void CViewConnection::OnUpdate(int hint, CData*) {
  if (hint == kHintSourceOpened || hint == kHintSettings) ShowNmeaOutput();
}

void CViewConnection::ShowNmeaOutput() {
  m_Nmea->setText(QString::fromStdString(ProgramNmeaOutput().StatusText()));
}

}  // namespace zelvo::gui
