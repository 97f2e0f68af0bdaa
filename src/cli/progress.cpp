/*
 * Draws one progress line in place on a stream. Update stores the bytes done and calls Draw only
 * for the first draw, when done reaches the total, or once kRedrawSeconds have passed since the
 * last draw. Finish draws once more and ends the line, after which Update and Finish do nothing.
 * Format builds the text from done, total and the seconds since construction.
 */
#include "progress.h"

#include <unistd.h>

#include <chrono>
#include <cmath>

CProgressLine::CProgressLine(std::FILE* out, long long total, bool shown, Clock clock)
    : m_Out(out), m_Total(total), m_Shown(shown), m_Clock(std::move(clock)) {
  // Without a given clock, steady_clock seconds are used, so m_Clock can always be called.
  if (!m_Clock) {
    m_Clock = [] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
    };
  }
  if (m_Shown) m_Start = m_Clock();
}

bool CProgressLine::Wanted(long long total, int fd) {
  return total > kMinBytes && ::isatty(fd) == 1;
}

void CProgressLine::Update(long long done) {
  if (!m_Shown) return;
  m_Done = done;
  const double now = m_Clock();
  if (m_Drawn && done < m_Total && now - m_LastDraw < kRedrawSeconds) return;
  Draw(done, now);
}

void CProgressLine::Finish() {
  if (!m_Shown) return;
  Draw(m_Done, m_Clock());
  std::fputc('\n', m_Out);
  std::fflush(m_Out);
  // Clearing m_Shown makes the line end only once.
  m_Shown = false;
}

void CProgressLine::Draw(long long done, double now) {
  char line[128];
  Format(line, sizeof line, done, m_Total, now - m_Start);
  // Back to the start of the line, the text, then erase what an older,
  // longer text left to its right.
  std::fprintf(m_Out, "\r%s\033[K", line);
  std::fflush(m_Out);
  m_LastDraw = now;
  m_Drawn = true;
}

void CProgressLine::Format(char* buffer, std::size_t size, long long done, long long total,
                           double seconds) {
  if (size == 0) return;
  if (done < 0) done = 0;
  // Raising total to done keeps percent at 100 or below; a zero total gives 100.
  if (total < done) total = done;
  const double mb = 1e6;
  const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
  const double rate = seconds > 0 ? done / seconds : 0;  // bytes per second
  char left[32];
  if (done >= total) {
    std::snprintf(left, sizeof left, "done");
  } else if (rate <= 0) {
    std::snprintf(left, sizeof left, "--:-- left");
  } else {
    const double remaining = (total - done) / rate;
    // The time left is capped at 359999 s, which prints as 99:59:59.
    const long long s = remaining < 359999 ? static_cast<long long>(std::ceil(remaining)) : 359999;
    if (s >= 3600) {
      std::snprintf(left, sizeof left, "%lld:%02lld:%02lld left", s / 3600, s / 60 % 60, s % 60);
    } else {
      std::snprintf(left, sizeof left, "%lld:%02lld left", s / 60, s % 60);
    }
  }
  std::snprintf(buffer, size, "zelvocli: %.1f of %.1f MB (%d%%), %.1f MB/s, %s", done / mb,
                total / mb, percent, rate / mb, left);
}
