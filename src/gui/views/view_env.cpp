#include "views/view_env.h"

#include <QFontMetrics>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstring>

#include "app/main_frame.h"
#include "app/zelvo_app.h"

namespace zelvo::gui {
namespace {

CMainFrame* MainFrameOf(const QWidget* view) {
  return view != nullptr ? qobject_cast<CMainFrame*>(view->window()) : nullptr;
}

}  // namespace

CIniFile* EnvIni(const QWidget* view, const ViewEnv& env) {
  if (env.ini != nullptr) return env.ini;
  CMainFrame* frame = MainFrameOf(view);
  return frame != nullptr ? &frame->App().Ini() : nullptr;
}

IPrompt* EnvPrompt(const QWidget* view, const ViewEnv& env) {
  if (env.prompt != nullptr) return env.prompt;
  CMainFrame* frame = MainFrameOf(view);
  return frame != nullptr ? &frame->App().Prompt() : nullptr;
}

bool EnvSetPcTime(const QWidget* view, const ViewEnv& env) {
  if (env.setPcTime) return env.setPcTime();
  CMainFrame* frame = MainFrameOf(view);
  return frame != nullptr && frame->State().setPcTime;
}

std::int64_t EnvSteadyMs(const ViewEnv& env) {
  if (env.steadyMs) return env.steadyMs();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QFont ArialFont(int pixelHeight, bool bold) {
  QFont font;
  font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
  font.setPixelSize(std::max(1, pixelHeight));
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

QFont FittingArialFont(const QString& text, int room, int pixelHeight, int smallest, bool bold) {
  QFont font = ArialFont(pixelHeight, bold);
  for (int px = pixelHeight - 1;
       px >= smallest && QFontMetrics(font).horizontalAdvance(text) > room; --px)
    font = ArialFont(px, bold);
  return font;
}

QColor SatQColor(views::SatColour colour) {
  const views::Rgb rgb = views::ColourRgb(colour);
  return QColor(rgb.r, rgb.g, rgb.b);
}

QImage MakeImage(QSize logical, qreal dpr, const QColor& fill) {
  const QSize device(std::max(1, qRound(logical.width() * dpr)),
                     std::max(1, qRound(logical.height() * dpr)));
  QImage image(device, QImage::Format_RGB32);
  image.setDevicePixelRatio(dpr);
  image.fill(fill);
  return image;
}

void ScrollImage(QImage& image, const QRect& source, int dx, int dy) {
  const qreal dpr = image.devicePixelRatio();
  const QRect bounds = image.rect();
  QRect src(qRound(source.x() * dpr), qRound(source.y() * dpr), qRound(source.width() * dpr),
            qRound(source.height() * dpr));
  const int ddx = qRound(dx * dpr), ddy = qRound(dy * dpr);
  src = src.intersected(bounds).intersected(bounds.translated(-ddx, -ddy));
  if (src.isEmpty()) return;
  const int bytesPerPixel = image.depth() / 8;
  const std::size_t rowBytes = static_cast<std::size_t>(src.width() * bytesPerPixel);
  auto copyRow = [&](int y) {
    const uchar* from = image.constScanLine(y) + src.x() * bytesPerPixel;
    uchar* to = image.scanLine(y + ddy) + (src.x() + ddx) * bytesPerPixel;
    std::memmove(to, from, rowBytes);
  };
  if (ddy > 0)
    for (int y = src.bottom(); y >= src.top(); --y) copyRow(y);
  else
    for (int y = src.top(); y <= src.bottom(); ++y) copyRow(y);
}

}  // namespace zelvo::gui
