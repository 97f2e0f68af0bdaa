#include "views/shared_draw.h"

#include <algorithm>

namespace zelvo::gui {

const SharedPens& Pens() {
  static const SharedPens pens;
  return pens;
}

void CEZFont::CreateFont(const QString& face, int height, int weight, int escapement) {
  m_Font = QFont();
  // "Arial" falls back to its metric-compatible stand-in where it is missing.
  QStringList families{face};
  if (face.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
    families << QStringLiteral("Liberation Sans");
  m_Font.setFamilies(families);
  m_Font.setStyleHint(QFont::SansSerif);
  m_Font.setPixelSize(std::max(1, height));
  m_Font.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
  m_Escapement = escapement;
}

}  // namespace zelvo::gui
