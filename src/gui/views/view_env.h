// What the signal, radar, navigation and geodetic views reach beyond their
// document: the settings file, the prompt, the set-PC-time flag and the PC
// clock, and the drawing helpers they share (the "Arial" face with its
// metric-compatible stand-in, the satellite colours, offscreen images at the
// screen's pixel density). Normally the program's main window provides the
// environment; tests hand in their own.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>

#include "views_model/sat_colour.h"

class CIniFile;
class IPrompt;
class QWidget;
namespace zelvo {
class CPcClockUpdater;
}

namespace zelvo::gui {

struct ViewEnv {
  CIniFile* ini = nullptr;                 // null: the main window's settings file
  IPrompt* prompt = nullptr;               // null: the main window's prompt
  std::function<bool()> setPcTime;         // empty: the main window's flag
  CPcClockUpdater* clock = nullptr;        // null: the system clock, logged to the view's log
  std::function<std::int64_t()> steadyMs;  // empty: a monotonic clock
};

// The environment's parts, falling back to the main window around view.
CIniFile* EnvIni(const QWidget* view, const ViewEnv& env);
IPrompt* EnvPrompt(const QWidget* view, const ViewEnv& env);
bool EnvSetPcTime(const QWidget* view, const ViewEnv& env);
std::int64_t EnvSteadyMs(const ViewEnv& env);

// "Arial" at a character height in pixels, or the metric-compatible
// Liberation Sans where Arial is not installed.
QFont ArialFont(int pixelHeight, bool bold);
// ArialFont at pixelHeight, or smaller (not below smallest) until text is
// no wider than room.
QFont FittingArialFont(const QString& text, int room, int pixelHeight, int smallest, bool bold);

QColor SatQColor(views::SatColour colour);

// An image of a logical size at a device pixel ratio, filled.
QImage MakeImage(QSize logical, qreal dpr, const QColor& fill);

// Moves the logical rectangle source of image by (dx, dy) logical pixels:
// one block copy of device pixels, rows clipped to the image.
void ScrollImage(QImage& image, const QRect& source, int dx, int dy);

}  // namespace zelvo::gui
