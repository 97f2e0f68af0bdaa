/*
 * Runs a non-blocking TCP server that sends one byte stream to at most kMaxClients clients. Listen
 * binds a numeric IPv4 or IPv6 address. Poll, called periodically and before each Write, accepts
 * waiting clients, discards what they send, detects closed ones and flushes their queues. Write
 * hands the bytes to each client's CSendQueue and drops clients it cannot serve. Drop closes and
 * erases one client, so loops that may drop walk the list from the end.
 */
#include "vsp/nmea_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

void SetError(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
}

// accept is called without flags, so these set non-blocking mode and close-on-exec on the accepted
// socket here.
void MakeNonBlocking(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace

CNmeaServer::CNmeaServer() {
  m_Clients.reserve(kMaxClients);
}

CNmeaServer::~CNmeaServer() {
  Close();
}

bool CNmeaServer::Listen(const std::string& address, int port, std::string* error) {
  // Any earlier listener and all its clients are closed first, even when the new address then
  // fails.
  Close();
  if (port < 0 || port > 65535) {
    SetError(error, "port " + std::to_string(port) + " is out of range");
    return false;
  }
  sockaddr_storage storage{};
  socklen_t length = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<std::uint16_t>(port));
    length = sizeof *v4;
  } else if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<std::uint16_t>(port));
    length = sizeof *v6;
  } else {
    SetError(error, "'" + address + "' is not a numeric address");
    return false;
  }
  const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    SetError(error, std::string("cannot create a socket: ") + std::strerror(errno));
    return false;
  }
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
      ::listen(fd, kListenBacklog) != 0) {
    SetError(error, "cannot listen on " + address + ":" + std::to_string(port) + ": " +
                        std::strerror(errno));
    ::close(fd);
    return false;
  }
  // Reads the bound port back, so a port of 0 reports the one the system picked.
  sockaddr_storage bound{};
  socklen_t boundLength = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength);
  m_Port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                       : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  m_Listen = fd;
  m_Address = address;
  return true;
}

void CNmeaServer::Close() {
  while (!m_Clients.empty()) Drop(m_Clients.size() - 1);
  if (m_Listen >= 0) ::close(m_Listen);
  m_Listen = -1;
  m_Port = 0;
}

void CNmeaServer::Drop(std::size_t index) {
  ::close(m_Clients[index].fd);
  m_Clients.erase(m_Clients.begin() + static_cast<std::ptrdiff_t>(index));
}

void CNmeaServer::Poll() {
  if (m_Listen < 0) return;
  for (;;) {
    const int fd = ::accept(m_Listen, nullptr, nullptr);
    if (fd < 0) break;
    // Clients beyond the limit are accepted and closed at once rather than left waiting.
    if (static_cast<int>(m_Clients.size()) >= kMaxClients) {
      ::close(fd);
      continue;
    }
    MakeNonBlocking(fd);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A small socket buffer: a client that stops reading is noticed after
    // seconds of NMEA, not after megabytes.
    const int sendBuffer = kSocketBuffer;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    m_Clients.push_back(Client{fd, std::make_unique<CSendQueue>(kClientQueue)});
    ++m_Accepted;
  }
  // Walks backwards, so that dropping index i leaves the indices still to visit unchanged.
  for (std::size_t i = m_Clients.size(); i-- > 0;) {
    Client& c = m_Clients[i];
    bool gone = false;
    char sink[4096];
    // Whatever a client sends is read and thrown away; a zero-byte recv is also how a closed
    // connection shows.
    for (int reads = 0; reads < 16; ++reads) {  // bounded: a chatty client cannot hold us
      const ssize_t n = ::recv(c.fd, sink, sizeof sink, MSG_DONTWAIT);
      if (n > 0) continue;
      if (n == 0)
        gone = true;  // the client closed its end
      else if (errno == EINTR)
        continue;
      else if (errno != EAGAIN && errno != EWOULDBLOCK)
        gone = true;
      break;
    }
    // Only a Failed flush drops the client here; bytes still queued wait for the next Poll.
    if (!gone && c.queue->Flush(c.fd, true) == CSendQueue::Result::Failed) gone = true;
    if (gone) Drop(i);
  }
}

void CNmeaServer::Write(const char* data, std::size_t length) {
  // Polling first lets newly accepted clients get this write and removes closed ones before
  // writing.
  Poll();
  for (std::size_t i = m_Clients.size(); i-- > 0;) {
    Client& c = m_Clients[i];
    switch (c.queue->Write(c.fd, data, length, true)) {
      case CSendQueue::Result::Sent:
      case CSendQueue::Result::Queued:
        break;
      // A Dropped result from the queue also drops the client and counts it in m_SlowDropped.
      case CSendQueue::Result::Dropped:
        ++m_SlowDropped;
        Drop(i);
        break;
      case CSendQueue::Result::Failed:
        Drop(i);
        break;
    }
  }
}
