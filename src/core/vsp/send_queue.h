// CSendQueue: what a non-blocking descriptor (a pty master, a client
// socket) has not taken yet. Pieces are written whole or not at all: a piece
// that the descriptor takes only in part keeps its rest here and goes out
// before anything newer, and a piece that finds no room is refused, so a
// reader never sees half a sentence followed by another one. The buffer is
// allocated once.
#pragma once

#include <cstddef>
#include <memory>

class CSendQueue {
 public:
  enum class Result { Sent, Queued, Dropped, Failed };

  explicit CSendQueue(std::size_t capacity);

  // Sends what is queued, then the piece. socket: send() without SIGPIPE,
  // else write(). Failed: the descriptor is broken (not just busy).
  Result Write(int fd, const char* data, std::size_t length, bool socket);
  // Sends what is queued; Sent when nothing is left.
  Result Flush(int fd, bool socket);
  void Clear() { m_Start = m_Length = 0; }

  std::size_t Pending() const { return m_Length; }
  std::size_t Capacity() const { return m_Capacity; }

 private:
  // Bytes written, 0 when the descriptor is busy, -1 on failure.
  static long Put(int fd, const char* data, std::size_t length, bool socket);

  std::unique_ptr<char[]> m_Buffer;
  std::size_t m_Capacity;
  std::size_t m_Start = 0;
  std::size_t m_Length = 0;
};
