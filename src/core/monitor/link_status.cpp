#include "monitor/link_status.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zelvo {

namespace {

// Whole seconds of an age, rounded down.
int Seconds(std::int64_t ms) {
  return ms <= 0 ? 0 : static_cast<int>(std::min<std::int64_t>(ms / 1000, 999999999));
}

std::string Format(const char* format, int value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

bool IsNavigationMessage(int mid, const char* text, int textLength, int textSource) {
  switch (mid) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 41:
      return true;
    case 255:
      break;
    default:
      return false;
  }
  // "$ttXXX," or "$ttXXX*": a talker of two characters, then the type.
  if (textSource == -1 || textSource == -2 || text == nullptr || textLength < 7 || text[0] != '$')
    return false;
  if (text[6] != ',' && text[6] != '*') return false;
  static const char* const kTypes[] = {"GGA", "RMC", "GLL", "GNS", "GSA", "GSV", "VTG"};
  for (const char* type : kTypes)
    if (std::memcmp(text + 3, type, 3) == 0) return true;
  return false;
}

std::int64_t CDataAge::Since(std::int64_t last, std::int64_t nowMs) const {
  if (m_OpenedMs < 0) return -1;
  const std::int64_t from = last >= 0 ? last : m_OpenedMs;
  return nowMs > from ? nowMs - from : 0;
}

std::string StaleBandText(int seconds) {
  return Format("No data for %d s", std::max(seconds, 0));
}

LinkStatus FormLinkStatus(const LinkStatusInputs& in) {
  LinkStatus s;
  using Source = LinkStatusInputs::Source;
  switch (in.source) {
    case Source::None:
      if (in.playbackFinished) {
        s.state = LinkState::PlaybackFinished;
        s.text = "Playback finished";
      } else {
        s.state = LinkState::Closed;
        s.text = "Not connected";
      }
      return s;
    case Source::Playback:
      if (in.playbackFinished) {
        s.state = LinkState::PlaybackFinished;
        s.text = "Playback finished";
      } else if (in.paused) {
        s.state = LinkState::Paused;
        s.text = "Paused";
      } else {
        s.state = LinkState::Playback;
        s.text = in.playbackPercent >= 0
                     ? Format("Playback %d %%", std::min(in.playbackPercent, 100))
                     : std::string("Playback");
      }
      return s;
    case Source::Random:
      s.state = in.paused ? LinkState::Paused : LinkState::Receiving;
      s.text = in.paused ? "Paused" : "Receiving";
      return s;
    case Source::Live:
      break;
  }

  // A live receiver. The views are stale, whatever the reason, once the
  // newest navigation message is old enough; a paused display is not stale,
  // it was stopped on purpose.
  const std::int64_t navAge = in.sinceNavMs;
  if (!in.paused && navAge >= kStaleAfterMs) {
    s.stale = true;
    s.staleSeconds = Seconds(navAge);
  }
  if (in.linkDown || in.reconnectAttempt > 0) {
    s.state = LinkState::LinkLost;
    s.lost = true;
    s.text = in.reconnectAttempt > 0
                 ? Format("Link lost - reconnecting (attempt %d)", in.reconnectAttempt)
                 : std::string("Link lost");
    // Data from before the loss is stale at once, however young.
    if (!in.paused && !s.stale) {
      s.stale = true;
      s.staleSeconds = Seconds(navAge);
    }
    return s;
  }
  if (in.paused) {
    s.state = LinkState::Paused;
    s.text = "Paused";
    return s;
  }
  if (!in.warning.empty()) {
    s.state = LinkState::Warning;
    s.text = in.warning;
    return s;
  }
  if (in.sinceByteMs >= kStaleAfterMs) {
    s.state = LinkState::NoData;
    s.text = Format("No data for %d s", Seconds(in.sinceByteMs));
    return s;
  }
  if (s.stale) {
    s.state = LinkState::NoNavigation;
    s.text = Format("No navigation message for %d s", s.staleSeconds);
    return s;
  }
  if (!in.anyBytes) {
    s.state = LinkState::Waiting;
    s.text = "Waiting for data";
    return s;
  }
  s.state = LinkState::Receiving;
  s.text = "Receiving";
  return s;
}

int MissedCycles(std::int64_t elapsedMs, int maxCycles) {
  // One cycle is due per second; half a second of lateness is jitter of the
  // delivery, not a missing second.
  if (elapsedMs < 1500 || maxCycles <= 0) return 0;
  const std::int64_t missed = (elapsedMs + 500) / 1000 - 1;
  return static_cast<int>(std::min<std::int64_t>(missed, maxCycles));
}

}  // namespace zelvo
