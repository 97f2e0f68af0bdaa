// How fresh the data of a source is, and the one line the status bar shows
// about the link. A source keeps a CDataAge: a time stamp when a chunk of
// bytes arrives and when a navigation message is dispatched, nothing more;
// the ages are worked out on the program's one-second tick. FormLinkStatus
// turns those ages and the rest of what is known about the source (its kind,
// pause, playback, reconnection, a warning) into the text and the state that
// the status bar, the title, the toolbar and the views show.
#pragma once

#include <cstdint>
#include <string>

namespace zelvo {

// Views mark themselves stale, and the status bar speaks of missing data,
// once the newest navigation message (or byte) is this old.
constexpr std::int64_t kStaleAfterMs = 3000;

// A message that carries a navigation epoch: binary MIDs 1 to 4 (navigation
// and tracker data) and 41 (geodetic navigation), or an NMEA sentence from
// the receiver (textSource not -1 or -2) of type GGA, RMC, GLL, GNS, GSA,
// GSV or VTG with any talker.
bool IsNavigationMessage(int mid, const char* text, int textLength, int textSource);

class CDataAge {
 public:
  // The source opened at nowMs: ages count from here until data comes.
  void Opened(std::int64_t nowMs) {
    m_OpenedMs = nowMs;
    m_LastByteMs = -1;
    m_LastNavMs = -1;
  }
  void OnBytes(std::int64_t nowMs) { m_LastByteMs = nowMs; }
  void OnNavMessage(std::int64_t nowMs) { m_LastNavMs = nowMs; }

  bool IsOpen() const { return m_OpenedMs >= 0; }
  bool AnyBytes() const { return m_LastByteMs >= 0; }
  bool AnyNavMessage() const { return m_LastNavMs >= 0; }
  // Milliseconds since the last byte (or navigation message), counted from
  // the opening while none came; -1 when the source never opened. A clock
  // that went back gives 0.
  std::int64_t SinceByteMs(std::int64_t nowMs) const { return Since(m_LastByteMs, nowMs); }
  std::int64_t SinceNavMs(std::int64_t nowMs) const { return Since(m_LastNavMs, nowMs); }

 private:
  std::int64_t Since(std::int64_t last, std::int64_t nowMs) const;

  std::int64_t m_OpenedMs = -1;
  std::int64_t m_LastByteMs = -1;
  std::int64_t m_LastNavMs = -1;
};

// Everything the link line is formed from. The transports and the playback
// fill what they know; what they do not know keeps its default.
struct LinkStatusInputs {
  enum class Source { None, Live, Playback, Random };
  Source source = Source::None;
  bool paused = false;            // the display is paused
  int playbackPercent = -1;       // 0..100, -1 unknown
  bool playbackFinished = false;  // the last playback reached its end
  bool anyBytes = false;          // live: bytes arrived since the source opened
  std::int64_t sinceByteMs = -1;  // live: age of the newest byte (of the opening while
                                  // none came), -1 unknown
  std::int64_t sinceNavMs = -1;   // age of the newest navigation message, -1 unknown
  bool linkDown = false;          // live: the port or the connection is gone
  int reconnectAttempt = 0;       // live: the attempt running, 0 when not reconnecting
  std::string warning;            // live: a warning about the data (bad baud, ...)
};

enum class LinkState {
  Closed,            // no data source open
  Waiting,           // opened, nothing arrived yet (for less than the stale time)
  Receiving,         // data arrives
  NoNavigation,      // bytes arrive, but no navigation message
  NoData,            // nothing arrives
  Warning,           // data arrives, but something is wrong with it
  LinkLost,          // the port or the connection is gone
  Paused,            // the display is paused
  Playback,          // a file plays
  PlaybackFinished,  // the file has been played to its end
};

struct LinkStatus {
  LinkState state = LinkState::Closed;
  std::string text;  // the status bar's link field
  // The views show data older than kStaleAfterMs; staleSeconds is its age.
  bool stale = false;
  int staleSeconds = 0;
  // The link is lost: the title and the toolbar say so.
  bool lost = false;
};

LinkStatus FormLinkStatus(const LinkStatusInputs& in);

// The band a stale view shows: "No data for N s".
std::string StaleBandText(int seconds);

// A strip chart that moves one cycle per second of data, drawn again after
// elapsedMs: the whole seconds for which no data came and which it leaves
// empty (0 while data keeps its pace), at most maxCycles.
int MissedCycles(std::int64_t elapsedMs, int maxCycles);

}  // namespace zelvo
