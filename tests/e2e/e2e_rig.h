// The program's receive and send path against the simulated receiver, both
// in this process: a measured-data source built from a settings file, a real
// log file, a document that records what it is told, and the timer table
// ticked in step with the wall clock while the simulator runs on its own
// thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/fakes.h"
#include "output/log_file.h"
#include "rx_simulator.h"
#include "settings/inifile.h"
#include "transport/src_data_serial.h"
#include "transport/src_meas.h"

namespace zelvo::e2e {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

enum class Endpoint { Pty, Tcp };
std::string EndpointName(Endpoint endpoint);
void PrintTo(Endpoint endpoint, std::ostream* out);

// A complete binary frame around a payload (MID first), built here from the
// wire format rather than with the core's builder.
Bytes Frame(const Bytes& payload);
// "$", the text, "*hh" with the XOR of the text's characters, CR LF.
std::string Sentence(const std::string& text);
std::string Hex(const Bytes& bytes);  // upper-case, no separators
// Whether a sentence (without its line end) ends in a "*hh" that matches the
// XOR of the characters between '$' and '*'.
bool ChecksumValid(const std::string& sentence);
// The three-letter type of a talker sentence: "GGA" for "$GPGGA,...".
std::string SentenceType(const std::string& sentence);
// Cuts a byte stream into binary payloads and sentences (without line ends).
struct Cut {
  std::vector<Bytes> payloads;
  std::vector<std::string> sentences;
};
Cut CutStream(const Bytes& stream);

// The switch to NMEA as the NMEA Setup dialog builds it with its defaults:
// mode 2, the ten rates (GGA 1, GLL 0, GSA 1, GSV 5, RMC 1, the others 0),
// each followed by the checksum flag, and the baud rate.
Bytes NmeaSetupPayload(unsigned baud);

// One message as the document was told of it (notification 1027).
struct Seen {
  int mid = 0;
  int sid = 0;
  std::uint32_t second = 0;  // GPS second of week: MID 2, 4 and 41
  int ok = -1;               // MID 18
  int ackMid = -1;           // MID 11 and MID 56 SID 255
  int ackSid = -1;
  std::uint32_t svMask = 0;  // MID 56 SID 1: the satellites the receiver asks for
  int textSource = 0;        // MID 255
  std::string text;          // MID 255 text, MID 6 version
  std::string line;          // the message's log line
  double at = 0;             // seconds since the rig opened the source
};

class Document : public test::RecordingDocument {
 public:
  void Notify(int code, CData* store) override;
  std::vector<Seen> seen;
  Clock::time_point start = Clock::now();
  // Called for every message after it was recorded.
  std::function<void(const Seen&)> onMessage;
};

// The timer table of the program, stepped by the wall-clock time that passed.
class RealTimeTimers {
 public:
  RealTimeTimers();
  ~RealTimeTimers();
  void Step();

 private:
  test::ManualTimers m_Backend;
  CTimerTable m_Table;
  Clock::time_point m_Last = Clock::now();
};

class Rig {
 public:
  Rig(Endpoint endpoint, zelvosim::SimOptions options);
  ~Rig();

  // Starts the simulator, writes the settings and opens the measured-data
  // source. Reports a test failure and returns false when anything fails.
  bool Open();
  // What the program does after a baud change: the settings get the new
  // rate, the source is closed and opened again.
  bool Reopen(const std::string& baud);
  // Drives the timers until done() holds or the seconds have passed.
  bool RunUntil(const std::function<bool()>& done, double seconds);

  CSrcDataSerial* Source() const;
  bool Send(const Bytes& payload) const;

  // Index of the first message with this MID at or after from; -1 if none.
  int Find(int mid, std::size_t from = 0) const;
  int Count(int mid, std::size_t from = 0) const;
  // The MIDs seen and what was shown, for failure messages.
  std::string Summary() const;

  // Closes the source and stops the simulator; then the record file and
  // the log file can be read.
  void Finish();
  Bytes Recorded() const;
  std::string LogText() const;

  const Endpoint endpoint;
  zelvosim::SimOptions options;
  // When set, called once the simulator runs with its port ("TCP:..." or
  // the pty's path); the source opens on the string it returns (a program
  // between the receiver and the source, such as gpsd, starts there).
  std::function<std::string(const std::string&)> portFor;
  std::string dir;  // private, removed at the end
  std::string iniPath;
  RealTimeTimers timers;
  test::RecordingPrompt prompt;
  Document doc;
  CLogFile log;
  std::unique_ptr<CIniFile> ini;
  std::unique_ptr<zelvosim::RxSimulator> sim;
  std::unique_ptr<CSrcMeas> meas;
  std::vector<Seen>& seen = doc.seen;

 private:
  bool WriteSettings(const std::string& baud);
  std::string m_Port;
  bool m_Finished = false;
};

}  // namespace zelvo::e2e
