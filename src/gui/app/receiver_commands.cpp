/*
 * Forwards each initialisation request to the matching core builder. Before that, it converts the
 * host's settings into the builder's parameter structs and, where the command carries time, turns
 * the caller's millisecond clock into UTC. No state is kept between calls.
 */
#include "app/receiver_commands.h"

#include "commands/dr_answers.h"
#include "commands/init_commands.h"
#include "settings/settings.h"

namespace zelvo::gui {

namespace {

// Copies the four NMEA setup fields into the builder's parameters; any other field of NmeaSetup is
// not carried over unless it is added here.
NmeaModeParams ToParams(const NmeaSetup& setup) {
  NmeaModeParams p;
  p.rates = setup.rates;
  p.checksums = setup.checksums;
  p.baud = setup.baud;
  p.debugData = setup.debugData;
  return p;
}

Kc2xParams ToParams(const Kc2xSetup& setup) {
  Kc2xParams p;
  p.config = setup.config;
  p.baud = setup.baud;
  return p;
}

}  // namespace

// nowMs is Unix time in milliseconds, and logLine is passed straight to the builder.
InitBytes CReceiverCommands::RcvrInit(const CRcvrInitSettings& s, std::int64_t nowMs,
                                      std::string* logLine) {
  return BuildRcvrInit(RcvrInitFromSettings(s), UtcFromUnixMs(nowMs), logLine);
}

std::vector<std::string> CReceiverCommands::RcvrInitNmea(const CRcvrInitSettings& s,
                                                         std::int64_t nowMs) {
  return BuildRcvrInitNmea(RcvrInitFromSettings(s), UtcFromUnixMs(nowMs));
}

InitBytes CReceiverCommands::HotStart(const CRcvrInitSettings& s) {
  return BuildHotStart(RcvrInitFromSettings(s));
}

InitBytes CReceiverCommands::ColdStart(const CRcvrInitSettings& s) {
  return BuildColdStart(RcvrInitFromSettings(s));
}

InitBytes CReceiverCommands::DrInit(const CRcvrInitDrSettings& s) {
  return BuildDrInit(DrInitFromSettings(s));
}

InitBytes CReceiverCommands::NmeaMode(const NmeaSetup& setup) {
  return BuildNmeaMode(ToParams(setup));
}

std::string CReceiverCommands::SwitchToBinary(const std::string& baud) {
  return BuildSwitchToBinaryNmea(baud);
}

std::string CReceiverCommands::NmeaDebugEnable() {
  return kNmeaDebugEnableText;
}

// The serial settings are passed through unchanged, with no range checks here.
InitBytes CReceiverCommands::SetSerialPort(long baud, int dataBits, int stopBits,
                                           const std::string& parity) {
  SerialPortParams p;
  p.baud = baud;
  p.dataBits = dataBits;
  p.stopBits = stopBits;
  p.parity = parity;
  return BuildSetSerialPort(p);
}

InitBytes CReceiverCommands::Kc2x(const Kc2xSetup& setup) {
  return BuildKc2x(ToParams(setup));
}

std::string CReceiverCommands::Kc2xNmea(const Kc2xSetup& setup) {
  return BuildKc2xNmea(ToParams(setup));
}

// The answer is built from the status record exactly as it was received.
InitBytes CReceiverCommands::MmfFeedbackAnswer(const MmfStatusRecord& received) {
  return BuildMmfFeedbackAnswer(received);
}

}  // namespace zelvo::gui
