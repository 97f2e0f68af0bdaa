// CStopSignals: SIGTERM and SIGINT turned into a readable descriptor, so that
// a program ends through its own Exit path (closing its log with the close
// line) instead of dying where the signal found it. One at a time per
// process; the previous dispositions come back when it is destroyed.
#pragma once

namespace zelvo {

class CStopSignals {
 public:
  // Catches SIGTERM and SIGINT. It also ignores SIGXFSZ, so that a file-size
  // limit shows as a failed write (EFBIG) which the writer handles, and
  // SIGPIPE, so that a reader that went away is a failed write too.
  CStopSignals();
  ~CStopSignals();
  CStopSignals(const CStopSignals&) = delete;
  CStopSignals& operator=(const CStopSignals&) = delete;

  // False when the descriptor or the handlers could not be set up.
  bool Ok() const { return m_ReadFd >= 0; }
  // Becomes readable when a stop signal has arrived (watch it with poll or a
  // socket notifier; reading it is left to Take()).
  int Fd() const { return m_ReadFd; }
  // The first stop signal that arrived, 0 when none; empties the descriptor.
  int Take();
  // The first stop signal that arrived, 0 when none.
  static int Received();

 private:
  int m_ReadFd = -1;
  int m_WriteFd = -1;
  bool m_Installed = false;
};

}  // namespace zelvo
