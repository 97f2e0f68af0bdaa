// Poll > Almanac... / Ephemeris... and Action > Set Almanac... / Set
// Ephemeris...: the file dialogs, the polls and uploads, and the files
// written once the receiver's answer to a poll is complete.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

class ILogSink;
class IPrompt;
class QWidget;

namespace zelvo {
struct CollectionStore;
}

namespace zelvo::gui {

inline constexpr char kLoadAlmanacTitle[] = "Specify Almanac Data Filename To Load";
inline constexpr char kSaveAlmanacTitle[] = "Specify Almanac Data Filename To Save";
inline constexpr char kLoadEphemerisTitle[] = "Specify Ephemeris Data Filename To Load";
inline constexpr char kSaveEphemerisTitle[] = "Specify Ephemeris Data Filename To Save";
inline constexpr char kAlmanacFilter[] = "Almanac Files (*.alm)|*.alm|All Files (*.*)|*.*||";
inline constexpr char kEphemerisFilter[] = "Ephemeris Files (*.eph)|*.eph|All Files (*.*)|*.*||";
inline constexpr char kAlmanacDefaultName[] = "almanac.alm";
inline constexpr char kEphemerisDefaultName[] = "ephemeris.eph";

// What the commands need from the program.
struct CollectionHost {
  QWidget* parent = nullptr;  // of the file dialogs
  IPrompt* prompt = nullptr;
  ILogSink* log = nullptr;  // may be null
  // Sends a binary payload (MID first) through the main source; false when
  // nothing was sent.
  std::function<bool(const std::uint8_t*, int)> send;
  // Starts the wait after which the collected ephemeris is written
  // (notification 1036 follows).
  std::function<void()> startEphemerisWait;
  zelvo::CollectionStore* store = nullptr;
};

// Choose the file, keep it as the pending path and poll. False when the user
// cancelled the file dialog.
bool PollAlmanac(const CollectionHost& host);
bool PollEphemeris(const CollectionHost& host);  // clears the collected ephemeris first

// Choose a file, read it and send its messages. A format error is shown
// (warning icon); an ephemeris file's messages before the error are sent.
void SetAlmanac(const CollectionHost& host);
void SetEphemeris(const CollectionHost& host);

// Notifications 1035 (almanac) and 1036 (ephemeris): writes the pending file
// from the store with the collection time utc, shows the outcome and forgets
// the path. Nothing happens while no file is pending.
void WriteCollectedFile(const CollectionHost& host, int notification, std::time_t utc);

}  // namespace zelvo::gui
