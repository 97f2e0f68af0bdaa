// A loopback TCP listener for the remote-control tests: it accepts
// connections one after another and keeps what each one carried until the
// client closed it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zelvo::test {

class RecordingListener {
 public:
  RecordingListener() {
    m_Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_Fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_Fd, 16) != 0)
      return;
    socklen_t len = sizeof a;
    ::getsockname(m_Fd, reinterpret_cast<sockaddr*>(&a), &len);
    m_Port = ntohs(a.sin_port);
    m_Thread = std::thread([this] { Run(); });
  }
  ~RecordingListener() {
    m_Stop = true;
    if (m_Thread.joinable()) m_Thread.join();
    ::close(m_Fd);
  }
  int Port() const { return m_Port; }

  // The connections' texts once count of them have ended (or the time has
  // passed).
  std::vector<std::string> Wait(std::size_t count, double seconds = 20) {
    std::unique_lock l(m_Lock);
    m_Changed.wait_for(l, std::chrono::duration<double>(seconds),
                       [&] { return m_Received.size() >= count; });
    return m_Received;
  }

 private:
  void Run() {
    while (!m_Stop) {
      pollfd p{m_Fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept(m_Fd, nullptr, nullptr);
      if (c < 0) continue;
      std::string text;
      char buf[256];
      ssize_t n;
      while ((n = ::read(c, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
      ::close(c);
      std::lock_guard l(m_Lock);
      m_Received.push_back(text);
      m_Changed.notify_all();
    }
  }
  int m_Fd = -1;
  int m_Port = 0;
  std::atomic<bool> m_Stop{false};
  std::thread m_Thread;
  std::mutex m_Lock;
  std::condition_variable m_Changed;
  std::vector<std::string> m_Received;
};

}  // namespace zelvo::test
