// CSTR4500: the remote-control client of the STR4500 GPS signal simulator.
// Every command goes over a connection of its own to the simulator's
// remote-control port: connect, send the command's characters (no line
// end), close. No reply is read. The command texts are built here too, so
// that the dialog only collects values.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class IPrompt;

class CSTR4500 {
 public:
  static constexpr int kPort = 15650;
  static constexpr int kChannels = 12;
  static constexpr int kConnectTimeoutMs = 3000;

  CSTR4500(std::string address, float cableLoss, int port = kPort)
      : m_Address(std::move(address)), m_Port(port), m_CableLoss(cableLoss) {}
  virtual ~CSTR4500() = default;

  // One channel row of the dialog: the SV id text of its combo box, its
  // level in dB and its on switch.
  struct Channel {
    std::string svid;
    float level = -137.0f;
    bool on = true;
  };
  using Channels = std::array<Channel, kChannels>;

  // The level as sent: dB + 130 + cable loss.
  float Level(float dB) const { return dB + 130.0f + m_CableLoss; }

  static std::string StartCommand() { return "RU"; }
  static std::string StopRewindCommand() { return "-,EN,1"; }
  std::string BulkLevelCommand(float dB) const;
  // Empty when the channel (0..11) or SV id (1..32) is out of range.
  std::string ChannelLevelCommand(float dB, int channel) const;
  std::string SvLevelCommand(float dB, int svid) const;
  static std::string ChannelOnCommand(bool on, int channel);
  static std::string SvOnCommand(bool on, int svid);
  static std::string ScenarioCommand(const std::string& path) { return "SC," + path; }

  // "Set Level": every channel with a non-zero level, by channel or by SV id.
  std::vector<std::string> SetLevelCommands(const Channels& channels, bool byChannel) const;
  // "Set On/Off": every channel, by channel or by SV id.
  static std::vector<std::string> SetOnOffCommands(const Channels& channels, bool byChannel);
  // The SV id of a channel: the decimal number of its text, 0 when none.
  static int SvidOf(const std::string& text);

  // Sends one command on a connection of its own. When the connection fails,
  // shows "error : N" with the error code and returns false.
  bool Send(const std::string& command, IPrompt* prompt) const;
  // Sends each command in order, each on its own connection (a failure is
  // shown and the next command is still sent); true when all connected.
  bool SendAll(const std::vector<std::string>& commands, IPrompt* prompt) const;
  // Opens and closes a connection: "connection Established", or
  // "Error Connecting : N" and then "Could not connect".
  bool Test(IPrompt* prompt) const;

  const std::string& Address() const { return m_Address; }
  int Port() const { return m_Port; }
  float CableLoss() const { return m_CableLoss; }

 private:
  // A connected socket, or -1 with the error code in error.
  int Connect(int& error) const;

  std::string m_Address;
  int m_Port;
  float m_CableLoss;
};
