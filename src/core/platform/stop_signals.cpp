/*
 * Turns stop signals into pipe readability. The handler records the first signal number and writes
 * one byte to a non-blocking pipe that Fd() exposes, and Take() drains that pipe. The pipe end and
 * the signal number are globals shared with the handler, so only one instance can work per
 * process.
 */
#include "platform/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace zelvo {

namespace {

std::atomic<int> g_Signal{0};
std::atomic<int> g_WriteFd{-1};

struct sigaction g_OldTerm;
struct sigaction g_OldInt;
struct sigaction g_OldXfsz;
struct sigaction g_OldPipe;

// Only the first signal is kept. errno is restored because write may change it under the
// interrupted code. If the pipe is full the byte is dropped, but the pipe is already readable.
extern "C" void OnStopSignal(int signal) {
  const int saved = errno;
  int expected = 0;
  g_Signal.compare_exchange_strong(expected, signal);
  const int fd = g_WriteFd.load();
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

CStopSignals::CStopSignals() {
  int fds[2];
  // When this fails, nothing is installed and Ok() stays false.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  g_Signal.store(0);
  g_WriteFd.store(fds[1]);

  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = SA_RESTART;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (::sigaction(SIGTERM, &stop, &g_OldTerm) != 0 || ::sigaction(SIGINT, &stop, &g_OldInt) != 0) {
    g_WriteFd.store(-1);
    ::close(fds[0]);
    ::close(fds[1]);
    return;
  }
  ::sigaction(SIGXFSZ, &ignore, &g_OldXfsz);
  ::sigaction(SIGPIPE, &ignore, &g_OldPipe);
  // A stop signal blocked by whoever started us would never arrive.
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGTERM);
  sigaddset(&unblock, SIGINT);
  ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
  m_ReadFd = fds[0];
  m_WriteFd = fds[1];
  m_Installed = true;
}

CStopSignals::~CStopSignals() {
  if (m_Installed) {
    ::sigaction(SIGTERM, &g_OldTerm, nullptr);
    ::sigaction(SIGINT, &g_OldInt, nullptr);
    ::sigaction(SIGXFSZ, &g_OldXfsz, nullptr);
    ::sigaction(SIGPIPE, &g_OldPipe, nullptr);
  }
  // The global is cleared before the descriptors close, so a handler that runs late cannot write
  // to a closed descriptor.
  g_WriteFd.store(-1);
  if (m_ReadFd >= 0) ::close(m_ReadFd);
  if (m_WriteFd >= 0) ::close(m_WriteFd);
}

int CStopSignals::Take() {
  char buf[16];
  while (m_ReadFd >= 0 && ::read(m_ReadFd, buf, sizeof buf) > 0) {
  }
  return g_Signal.load();
}

int CStopSignals::Received() {
  return g_Signal.load();
}

}  // namespace zelvo
