/*
 * Resolves what a view needs from outside itself. Each Env function prefers the ViewEnv member,
 * then the CMainFrame that is the view's top-level window, and otherwise gives null or false. The
 * steady clock falls back to std::chrono. The font helpers cache QFont objects in static maps that
 * are never freed, and FittingArialFont builds on ArialFont. MakeImage and ScrollImage map logical
 * coordinates to device pixels by the image's device pixel ratio.
 */
#include "views/view_env.h"

#include <QFontMetrics>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <tuple>

#include "app/main_frame.h"
#include "app/zelvo_app.h"

namespace zelvo::gui {
namespace {

// window() gives the top-level widget; qobject_cast yields null when that widget is not a
// CMainFrame.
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
  // With no env callback and no main frame, setting the PC time counts as off.
  return frame != nullptr && frame->State().setPcTime;
}

std::int64_t EnvSteadyMs(const ViewEnv& env) {
  if (env.steadyMs) return env.steadyMs();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QFont ArialFont(int pixelHeight, bool bold) {
  // The graphic views draw with these fonts on every update: each size is
  // made once, and its copies share the glyphs' font engine that the first
  // use resolved (a font made anew looks its family up again). Kept for the
  // whole run; the sizes are few.
  static auto* made = new std::map<std::pair<int, bool>, QFont>;
  // Heights below 1 share the entry for 1, so a zero or negative height yields a 1-pixel font.
  const std::pair<int, bool> key(std::max(1, pixelHeight), bold);
  const auto it = made->find(key);
  if (it != made->end()) return it->second;
  QFont font;
  font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
  font.setPixelSize(key.first);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  font.setStyleHint(QFont::SansSerif);
  made->emplace(key, font);
  return font;
}

QFont FittingArialFont(const QString& text, int room, int pixelHeight, int smallest, bool bold) {
  // The size found for a text and room is remembered (the labels and rooms
  // of a layout repeat on every update); the memory is emptied when full.
  struct Key {
    QString text;
    int room, pixelHeight, smallest;
    bool bold;
    bool operator<(const Key& o) const {
      return std::tie(room, pixelHeight, smallest, bold, text) <
             std::tie(o.room, o.pixelHeight, o.smallest, o.bold, o.text);
    }
  };
  static auto* found = new std::map<Key, int>;
  const Key key{text, room, pixelHeight, smallest, bold};
  // A hit returns the remembered size through ArialFont, which then hits its own cache.
  if (const auto it = found->find(key); it != found->end()) return ArialFont(it->second, bold);
  int px = pixelHeight;
  QFont font = ArialFont(px, bold);
  // Shrinks one pixel at a time while the text is too wide and the next size stays at or above
  // smallest. At 14 px with smallest 10, it tries 13, 12, 11 and 10, then stops at 10 even if the
  // text still overflows. If pixelHeight is already below smallest, it is kept.
  while (px - 1 >= smallest && QFontMetrics(font).horizontalAdvance(text) > room)
    font = ArialFont(--px, bold);
  // Emptying the whole map at 512 entries bounds the memory, at the cost of recomputing sizes that
  // are still in use.
  if (found->size() >= 512) found->clear();
  found->emplace(key, px);
  return font;
}

QColor SatQColor(views::SatColour colour) {
  const views::Rgb rgb = views::ColourRgb(colour);
  return QColor(rgb.r, rgb.g, rgb.b);
}

QImage MakeImage(QSize logical, qreal dpr, const QColor& fill) {
  // Each side is rounded to device pixels with at least 1: a logical 100x50 at ratio 1.5 gives
  // 150x75. The ratio set below lets painters keep drawing in logical units.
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
  // Clips the source to the image and to where its moved copy still lands inside the image. For
  // example, a 100-row image scrolled by ddy = 10 keeps only source rows 0..89.
  src = src.intersected(bounds).intersected(bounds.translated(-ddx, -ddy));
  if (src.isEmpty()) return;
  // Row copying relies on a whole number of bytes per pixel; MakeImage's RGB32 gives 4.
  const int bytesPerPixel = image.depth() / 8;
  const std::size_t rowBytes = static_cast<std::size_t>(src.width() * bytesPerPixel);
  auto copyRow = [&](int y) {
    const uchar* from = image.constScanLine(y) + src.x() * bytesPerPixel;
    uchar* to = image.scanLine(y + ddy) + (src.x() + ddx) * bytesPerPixel;
    std::memmove(to, from, rowBytes);
  };
  // When moving down, rows are copied bottom to top so no source row is overwritten before it is
  // read; otherwise top to bottom. memmove handles overlap within a row for sideways shifts.
  if (ddy > 0)
    for (int y = src.bottom(); y >= src.top(); --y) copyRow(y);
  else
    for (int y = src.top(); y <= src.bottom(); ++y) copyRow(y);
}

}  // namespace zelvo::gui
