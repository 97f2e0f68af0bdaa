/*
 * Builds the remote-control command texts for the STR4500 simulator and sends each one over a TCP
 * connection of its own. The level commands pass dB through Level before formatting.
 * SetLevelCommands and SetOnOffCommands turn the dialog's channel rows into command lists and skip
 * rows whose channel or SV id is out of range. Send and Test both open their socket through
 * Connect, which connects without blocking under a time limit and then returns a blocking socket.
 * Failures are shown through the optional prompt and reported in the return value.
 */
#include "simulator/str4500.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/prompt.h"

namespace {

constexpr char kCaption[] = "ZelvoDemo";

// Prints the value, and after it the index when withIndex is set; the result is cut to fit the
// 96-byte buffer.
std::string Format(const char* format, double value, int index, bool withIndex) {
  char text[96];
  if (withIndex)
    std::snprintf(text, sizeof text, format, value, index);
  else
    std::snprintf(text, sizeof text, format, value);
  return text;
}

// With a null prompt nothing is shown, but callers still return false on failure.
void Show(IPrompt* prompt, const char* text) {
  if (prompt != nullptr) prompt->MessageBox(text, kCaption, IPrompt::kOk);
}

}  // namespace

std::string CSTR4500::BulkLevelCommand(float dB) const {
  // With a cable loss of 2.5, dB -137 gives -137 + 130 + 2.5 = -4.5, so the text is
  // "-,POW_LEV,v1_a1,-4.500000,0,1,1,1".
  return Format("-,POW_LEV,v1_a1,%f,0,1,1,1", Level(dB), 0, false);
}

std::string CSTR4500::ChannelLevelCommand(float dB, int channel) const {
  // An empty result tells SetLevelCommands and SetOnOffCommands to leave this row out.
  if (channel < 0 || channel >= kChannels) return {};
  return Format("-,POW_LEV,v1_a1,%f,%i,1,0,1", Level(dB), channel, true);
}

std::string CSTR4500::SvLevelCommand(float dB, int svid) const {
  // SvidOf gives 0 for a text with no number, which fails here, so such rows produce no command.
  if (svid < 1 || svid > 32) return {};
  return Format("-,POW_LEV,v1_a1,%f,%i,0,0,1", Level(dB), svid, true);
}

std::string CSTR4500::ChannelOnCommand(bool on, int channel) {
  if (channel < 0 || channel >= kChannels) return {};
  char text[64];
  std::snprintf(text, sizeof text, "-,POW_ON,v1_a1,%i,%i,1,0", on ? 1 : 0, channel);
  return text;
}

std::string CSTR4500::SvOnCommand(bool on, int svid) {
  if (svid < 1 || svid > 32) return {};
  char text[64];
  std::snprintf(text, sizeof text, "-,POW_ON,v1_a1,%i,%i,0,0", on ? 1 : 0, svid);
  return text;
}

// strtol stops at the first non-digit, so " 12 (L1)" gives 12; values from 33 to 1000 pass here
// and are rejected later by the command builders.
int CSTR4500::SvidOf(const std::string& text) {
  const char* p = text.c_str();
  while (*p == ' ') ++p;
  char* end = nullptr;
  const long v = std::strtol(p, &end, 10);
  if (end == p || v < 0 || v > 1000) return 0;
  return static_cast<int>(v);
}

std::vector<std::string> CSTR4500::SetLevelCommands(const Channels& channels,
                                                    bool byChannel) const {
  std::vector<std::string> commands;
  for (int ch = 0; ch < kChannels; ++ch) {
    const Channel& c = channels[static_cast<std::size_t>(ch)];
    // A level of exactly 0 dB means the row is not set, unlike the Channel default of -137.
    if (c.level == 0.0f) continue;
    std::string command =
        byChannel ? ChannelLevelCommand(c.level, ch) : SvLevelCommand(c.level, SvidOf(c.svid));
    if (!command.empty()) commands.push_back(std::move(command));
  }
  return commands;
}

std::vector<std::string> CSTR4500::SetOnOffCommands(const Channels& channels, bool byChannel) {
  std::vector<std::string> commands;
  for (int ch = 0; ch < kChannels; ++ch) {
    const Channel& c = channels[static_cast<std::size_t>(ch)];
    // Every row yields a command, including rows that are switched off, because the command
    // carries the off state.
    std::string command =
        byChannel ? ChannelOnCommand(c.on, ch) : SvOnCommand(c.on, SvidOf(c.svid));
    if (!command.empty()) commands.push_back(std::move(command));
  }
  return commands;
}

// connect on a non-blocking socket returns EINPROGRESS; poll then waits for writability, and
// SO_ERROR holds the real outcome.
int CSTR4500::Connect(int& error) const {
  error = 0;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(m_Port));
  // Only numeric IPv4 text is accepted; a host name is not looked up and gives EINVAL.
  if (::inet_pton(AF_INET, m_Address.c_str(), &addr.sin_addr) != 1) {
    error = EINVAL;
    return -1;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  // Connects with a time limit, so that an address that does not answer
  // cannot hold the program for minutes.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno != EINPROGRESS) {
      error = errno;
      ::close(fd);
      return -1;
    }
    pollfd p{fd, POLLOUT, 0};
    int ready;
    do {
      ready = ::poll(&p, 1, kConnectTimeoutMs);
    } while (ready < 0 && errno == EINTR);
    int soError = 0;
    socklen_t len = sizeof soError;
    if (ready == 0) {
      soError = ETIMEDOUT;
    } else if (ready < 0) {
      soError = errno;
    } else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) {
      soError = errno;
    }
    if (soError != 0) {
      error = soError;
      ::close(fd);
      return -1;
    }
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool CSTR4500::Send(const std::string& command, IPrompt* prompt) const {
  int error = 0;
  const int fd = Connect(error);
  if (fd < 0) {
    char text[48];
    std::snprintf(text, sizeof text, "error : %i", error);
    Show(prompt, text);
    return false;
  }
  std::size_t sent = 0;
  while (sent < command.size()) {
    const ssize_t n = ::send(fd, command.data() + sent, command.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // no reply is read, so a refused send goes unnoticed too
    sent += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return true;
}

bool CSTR4500::SendAll(const std::vector<std::string>& commands, IPrompt* prompt) const {
  bool all = true;
  // Send is called before the && so that every command is sent even after a failure; written as
  // all && Send, the loop would stop sending after the first failure.
  for (const std::string& command : commands) all = Send(command, prompt) && all;
  return all;
}

// The connection is opened and closed without sending anything, so the simulator sees no command.
bool CSTR4500::Test(IPrompt* prompt) const {
  int error = 0;
  const int fd = Connect(error);
  if (fd < 0) {
    char text[48];
    std::snprintf(text, sizeof text, "Error Connecting : %i", error);
    Show(prompt, text);
    Show(prompt, "Could not connect");
    return false;
  }
  ::close(fd);
  Show(prompt, "connection Established");
  return true;
}
