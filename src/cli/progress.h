// CProgressLine: the progress of a long conversion on standard error, one
// line redrawn in place: bytes done, MB/s and the time left. Only for a file
// larger than 10 MB and only when standard error is a terminal, so scripts
// and redirected output never see it.
#pragma once

#include <cstdio>
#include <functional>

class CProgressLine {
 public:
  static constexpr long long kMinBytes = 10'000'000;  // 10 MB
  static constexpr double kRedrawSeconds = 0.2;

  // Seconds from any fixed moment; the default is a monotonic clock.
  using Clock = std::function<double()>;

  // A line for an input of total bytes written to out, shown when Wanted().
  CProgressLine(std::FILE* out, long long total, bool shown, Clock clock = {});

  // Whether a line is worth showing: a large input, and a terminal at fd.
  static bool Wanted(long long total, int fd);

  // done bytes of the total are through. Redraws at the first call, at the
  // end and otherwise at most every kRedrawSeconds.
  void Update(long long done);
  // Ends the line (after a last redraw) so that later messages start on a
  // line of their own.
  void Finish();

  // "zelvocli: 12.3 of 120.0 MB (10%), 45.6 MB/s, 0:02 left" into buffer.
  static void Format(char* buffer, std::size_t size, long long done, long long total,
                     double seconds);

 private:
  void Draw(long long done, double now);

  std::FILE* m_Out;
  long long m_Total;
  bool m_Shown;
  Clock m_Clock;
  double m_Start = 0;
  double m_LastDraw = -1;
  long long m_Done = 0;
  bool m_Drawn = false;
};
