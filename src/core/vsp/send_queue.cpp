/*
 * Holds the unsent tail of pieces in one fixed buffer so that each piece reaches a non-blocking
 * descriptor whole and in order. Write first flushes what is queued. Only when nothing is left
 * does a new piece go straight to the descriptor, with its unsent rest appended. Otherwise the
 * whole piece is appended or refused. Put turns send or write results into a byte count: 0 means
 * busy and -1 means broken.
 */
#include "vsp/send_queue.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

CSendQueue::CSendQueue(std::size_t capacity) : m_Buffer(new char[capacity]), m_Capacity(capacity) {}

// EINTR is retried. EAGAIN becomes 0, so callers queue the bytes instead of treating the
// descriptor as broken.
long CSendQueue::Put(int fd, const char* data, std::size_t length, bool socket) {
  for (;;) {
    const ssize_t n =
        socket ? ::send(fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT) : ::write(fd, data, length);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

CSendQueue::Result CSendQueue::Flush(int fd, bool socket) {
  while (m_Length > 0) {
    const long n = Put(fd, m_Buffer.get() + m_Start, m_Length, socket);
    if (n < 0) return Result::Failed;
    // The descriptor is busy. The rest stays queued, with m_Start already moved past what went
    // out.
    if (n == 0) return Result::Queued;
    m_Start += static_cast<std::size_t>(n);
    m_Length -= static_cast<std::size_t>(n);
  }
  // Resetting the start once the queue is empty gives the next append the whole buffer.
  m_Start = 0;
  return Result::Sent;
}

CSendQueue::Result CSendQueue::Write(int fd, const char* data, std::size_t length, bool socket) {
  if (length == 0) return Flush(fd, socket);
  const Result flushed = Flush(fd, socket);
  if (flushed == Result::Failed) return flushed;
  // A piece larger than the whole buffer could never be held, so it is refused before any byte of
  // it is written.
  if (length > m_Capacity) return Result::Dropped;
  std::size_t done = 0;
  // A direct send is tried only when nothing older waits; otherwise the new piece would overtake
  // queued bytes.
  if (m_Length == 0) {
    const long n = Put(fd, data, length, socket);
    if (n < 0) return Result::Failed;
    done = static_cast<std::size_t>(n);
    if (done == length) return Result::Sent;
  }
  const std::size_t rest = length - done;
  // Example: capacity 16, start 10, length 4, rest 5 gives 19 > 16, so the 4 bytes move to offset
  // 0 and then 9 bytes fit.
  if (m_Start + m_Length + rest > m_Capacity && m_Start > 0) {
    std::memmove(m_Buffer.get(), m_Buffer.get() + m_Start, m_Length);
    m_Start = 0;
  }
  if (m_Start + m_Length + rest > m_Capacity) {
    // Only a piece that was not begun gets here: the rest of a begun one
    // always fits into the empty queue.
    return Result::Dropped;
  }
  std::memcpy(m_Buffer.get() + m_Start + m_Length, data + done, rest);
  m_Length += rest;
  return Result::Queued;
}
