// SimReceiver: the simulated receiver's behaviour. What it sends at each
// navigation epoch in binary and in NMEA mode, how it answers the host's
// commands and polls, and the faults it produces on request. It is driven by
// simulated time (seconds since power-on) and owns no I/O and no thread: one
// thread feeds it and collects the bytes it sends.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "sim_messages.h"
#include "sim_options.h"
#include "sim_world.h"

namespace zelvosim {

class SimReceiver {
 public:
  explicit SimReceiver(const SimOptions& options);

  // Runs every event scheduled up to simulated time t (epochs, OkToSend
  // changes) and appends the bytes sent to out.
  void AdvanceTo(double t, Bytes& out);
  // Simulated time of the next scheduled event.
  double NextEventTime() const;
  double Now() const { return now_; }

  // False while OkToSend is withheld; input is then ignored.
  bool AcceptingInput() const { return !inGap_; }
  bool NmeaMode() const { return nmea_; }

  // The receiver's line speed; 0 while no command has set one.
  long Baud() const { return baud_; }
  // A new speed asked for by a command (MID 134, MID 129, ROVA100, a
  // factory reset) takes effect once the answer has gone out at the old
  // one: the line calls this after delivering each batch of output.
  void CommitLineSpeed();
  // Whether a number is a line speed the receiver offers.
  static bool KnownBaud(long baud);

  // A complete binary message from the host, MID first. Answers go to out.
  void OnBinary(const std::uint8_t* payload, int length, Bytes& out);
  // A complete NMEA sentence from the host, '$' to the checksum, without the
  // line end. Answers go to out.
  void OnSentence(std::string_view sentence, Bytes& out);

 private:
  enum class Reset { Warm, Hot, WarmInit, Full, Cold, Factory };

  Epoch MakeEpoch(int index);
  void RunEpoch(Bytes& out);
  void SendBinaryEpoch(const Epoch& e, Bytes& out);
  void SendNmeaEpoch(const Epoch& e, Bytes& out);
  void SendEphemerisRequest(const Epoch& e, Bytes& out);
  void StartGap(Bytes& out);
  void EndGap(Bytes& out);

  // Output, with the requested damage.
  void Send(const Bytes& payload, Bytes& out);
  void SendSentence(std::string_view body, Bytes& out);  // adds '$', checksum, CR LF
  void SendLine(std::string_view line, Bytes& out);      // a complete sentence line
  void Ack(std::uint8_t mid, std::uint8_t sid, Bytes& out);
  void Nak(std::uint8_t mid, std::uint8_t sid, Bytes& out);

  // Commands.
  void Initialise(const std::uint8_t* p, int n, Bytes& out);
  void SwitchToNmea(const std::uint8_t* p, int n, Bytes& out);
  void SetAlmanac(const std::uint8_t* p, int n, Bytes& out);
  void SetEphemeris(const std::uint8_t* p, int n, Bytes& out);
  void PollEphemeris(const std::uint8_t* p, int n, Bytes& out);
  void SetMessageRate(const std::uint8_t* p, int n, Bytes& out);
  void PollCommandParameters(const std::uint8_t* p, int n, Bytes& out);
  void Aiding(const std::uint8_t* p, int n, Bytes& out);
  void DeadReckoning(const std::uint8_t* p, int n, Bytes& out);  // MID 172
  void Restart(Reset kind, std::optional<Ecef> position);
  void SetSerialPort(const std::uint8_t* p, int n, Bytes& out);
  void SetUarts(const std::uint8_t* p, int n, Bytes& out);
  void RequestBaud(long baud);
  void SetDefaultParameters();
  zelvo::RxMgrParamsRecord NavigationParameters() const;
  bool DgpsInUse() const;
  bool Tracked(std::uint8_t prn) const;
  std::array<std::uint16_t, 45> Ephemeris(std::uint8_t prn) const;
  std::array<std::int16_t, 14> Almanac(std::uint8_t prn) const;
  // The epoch's message of this MID, for a "send now" request; empty if none.
  Bytes MessageNow(std::uint8_t mid) const;
  // Whether a periodic message is due: the host's rate when it set one, else
  // the receiver's own schedule.
  bool Due(std::uint8_t mid, int index, bool bySchedule) const;

  SimOptions opt_;
  std::mt19937_64 rng_;       // the world: noise and occasional messages
  std::mt19937_64 faultRng_;  // damaged frames
  std::mt19937_64 ttffRng_;   // the spread of the times to first fix
  std::uniform_real_distribution<double> unit_{0.0, 1.0};
  std::normal_distribution<double> gauss_{0.0, 1.0};
  Sky sky_;
  Vehicle vehicle_;
  std::int64_t startUnix_ = 0;

  double now_ = 0;
  int nextEpoch_ = 0;
  Epoch last_{};
  VehicleState lastFix_{};

  // Restart: every channel searching at first, then the channels
  // acquiring one by one with their C/No rising, no fix until fixFrom_.
  double restartAt_ = -1e9;
  double fixFrom_ = 0;
  // Seconds after the restart when a channel locks again (channel order),
  // and the C/No it is still short of then.
  double AcquiredAfter(int channel) const;

  bool nmea_ = false;
  std::array<std::uint8_t, 10> nmeaRate_{};  // GGA GLL GSA GSV RMC VTG MSS user 8..10
  std::array<bool, 10> nmeaChecksum_{};
  bool nmeaDebug_ = false;
  bool debug_ = true;  // debug text in binary mode
  long baud_ = 0;
  long nextBaud_ = 0;  // 0: no change asked for

  bool inGap_ = false;
  double gapStart_ = 0;
  double gapEnd_ = 0;

  std::array<int, 256> rate_{};  // -1: the receiver's own schedule
  // The last accepted payload of every command whose parameters the receiver
  // reports back (MID 43, MID 19): what the host set, or the defaults.
  std::map<std::uint8_t, Bytes> params_;
  std::array<std::optional<std::array<std::int16_t, 14>>, 32> almanacUpload_{};
  std::array<std::optional<std::array<std::uint16_t, 45>>, 32> ephemerisUpload_{};
  std::uint32_t aided_ = 0;  // bit prn-1: extended ephemeris received
  bool broadcastEphDisabled_ = false;
  // AGC: what the host set last, reported by the AGC polls.
  std::uint8_t ifBandwidthMode_ = 1;  // MID 233 SID 1: 0 wide, 1 narrow
  std::uint8_t rfPowerMode_ = 0;      // MID 233 SID 2: 0 normal, 1 low
  int nextEeRequest_ = 3;             // epoch of the next ephemeris request
  // Dead reckoning: what the host set last, reported by the DR polls.
  std::uint8_t drNavMode_ = 1;                      // mode code of MID 172 SID 2
  std::uint8_t gyroCalStatus_ = 0;                  // bit 0 bias, bit 1 scale factor calibrated
  Bytes drSensorParams_ = DrSensorParamsDefault();  // MID 172 SID 4 fields
  Bytes genericSensorParams_ = Bytes(65);           // MID 172 SID 17: five groups
  static Bytes DrSensorParamsDefault();
};

}  // namespace zelvosim
