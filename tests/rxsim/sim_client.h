// Test helpers for the simulated receiver: a reader that cuts its output into
// messages with the core's receive framing, and a host connection over the
// pseudo-terminal link or loopback TCP.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "messages/cdata.h"
#include "transport/rxframer.h"

namespace zelvosim::test {

using Bytes = std::vector<std::uint8_t>;

// One message as the framing delivered it.
struct Msg {
  bool nmea = false;
  Bytes payload;     // binary: MID first
  std::string text;  // NMEA: the sentence without its line end
  double at = 0;     // seconds since the reader started
  int Mid() const { return nmea ? -1 : payload[0]; }
};

// Everything the framing reports about the stream, and every message.
class StreamReader : public IRxFramerHost {
 public:
  StreamReader();
  void Feed(const Bytes& bytes) { Feed(bytes.data(), bytes.size()); }
  void Feed(const std::uint8_t* data, std::size_t length);
  double Elapsed() const;

  int Count(int mid) const;
  // Index of the first binary message with this MID at or after from; -1 if none.
  int Find(int mid, std::size_t from = 0) const;

  std::vector<Msg> msgs;
  std::vector<std::string> reports;  // framing faults, as reported

  void ShowReport(CData& store) override { reports.emplace_back(store.text); }
  void OnMessage(CData& store, const std::uint8_t* frame, int frameLength) override;

 private:
  std::unique_ptr<CData> store_;
  CRxFramer framer_;
  std::chrono::steady_clock::time_point start_;
};

// A host talking to a running simulator.
class HostLink {
 public:
  // Opens the published pty link as a serial port (raw), or connects to
  // 127.0.0.1:port. Null (with a test failure) when that fails.
  static std::unique_ptr<HostLink> OpenPty(const std::string& path);
  static std::unique_ptr<HostLink> ConnectTcp(int port);
  ~HostLink();

  void Send(const Bytes& bytes);
  // pty: sets the line speed of the host's end, as a program that follows
  // the receiver to a new speed does.
  void SetBaud(long baud);
  void SendPayload(const Bytes& payload);      // as one binary frame
  void SendSentence(const std::string& body);  // "$", body, checksum, CR LF
  // Reads until done() holds or the time runs out; returns done().
  bool ReadUntil(const std::function<bool()>& done, double seconds);
  // Reads for the given time, whatever comes.
  void ReadFor(double seconds);

  StreamReader reader;
  Bytes raw;  // every byte read

 private:
  explicit HostLink(int fd) : fd_(fd) {}
  int fd_;
};

// Whether a sentence ends in "*hh" matching the XOR of the characters
// between '$' and '*' (computed here, independently of the core).
bool SentenceChecksumValid(const std::string& sentence);

// The switch to NMEA: mode 2, the ten sentence rates (GGA, GLL, GSA, GSV,
// RMC, VTG, MSS, user 8..10) each with its checksum flag, the baud rate.
Bytes NmeaModeCommand(const std::vector<int>& rates, const std::vector<int>& checksums,
                      unsigned baud);

// The three-letter type of an NMEA sentence ("GGA" for "$GPGGA,...").
std::string SentenceType(const std::string& sentence);

// A fresh private directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace zelvosim::test
