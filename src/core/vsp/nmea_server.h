// CNmeaServer: the NMEA stream of the virtual port, offered over TCP to up
// to kMaxClients clients at once. Every client that connects is accepted at
// once; one beyond the limit is closed at once (it reads the end of the
// stream), never left waiting unserved. Clients are written to without ever
// waiting: a client that has fallen more than a queue behind is dropped.
// Whatever a client sends is read and ignored.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vsp/send_queue.h"

class CNmeaServer {
 public:
  static constexpr int kMaxClients = 64;
  // Connections the kernel completes before they are accepted: room for
  // every client arriving at once.
  static constexpr int kListenBacklog = 128;
  static constexpr std::size_t kClientQueue = 16 * 1024;
  static constexpr int kSocketBuffer = 16 * 1024;

  CNmeaServer();
  ~CNmeaServer();
  CNmeaServer(const CNmeaServer&) = delete;
  CNmeaServer& operator=(const CNmeaServer&) = delete;

  // Listens on a numeric IPv4 or IPv6 address; port 0 takes a free port.
  // False, with the reason in error, when it cannot.
  bool Listen(const std::string& address, int port, std::string* error = nullptr);
  void Close();
  bool IsListening() const { return m_Listen >= 0; }
  int Port() const { return m_Port; }
  const std::string& Address() const { return m_Address; }

  // Accepts waiting clients, reads and ignores their input, sends what is
  // queued and notices clients that left. Called by every Write; callers
  // may also call it on a timer.
  void Poll();
  // Sends a piece of whole sentences to every client.
  void Write(const char* data, std::size_t length);

  int Clients() const { return static_cast<int>(m_Clients.size()); }
  std::uint64_t ClientsAccepted() const { return m_Accepted; }
  std::uint64_t ClientsDropped() const { return m_SlowDropped; }

 private:
  struct Client {
    int fd = -1;
    std::unique_ptr<CSendQueue> queue;
  };
  void Drop(std::size_t index);

  int m_Listen = -1;
  int m_Port = 0;
  std::string m_Address;
  std::vector<Client> m_Clients;
  std::uint64_t m_Accepted = 0;
  std::uint64_t m_SlowDropped = 0;
};
