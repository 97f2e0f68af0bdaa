// Every menu command's enabling against the protocol the receiver speaks and
// the target software: a command whose bytes are a binary message is never
// offered while the receiver speaks NMEA (it would ignore it); a command with
// an NMEA form is; nothing that talks to the receiver is offered without a
// source. A disabled command says why.
#include "app/command_rules.h"

#include <QtTest>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "app/command_reasons.h"
#include "app/view_slots.h"

using namespace zelvo::gui;

namespace {

// What a command puts on the wire.
enum class Sends {
  kNothing,  // a local command (settings, windows, files, the log)
  kBinary,   // a binary message only
  kEither,   // a binary message or, in NMEA mode, its NMEA form
  kNmea,     // an NMEA sentence only (the switch back to binary)
};

// The target software a command is for: every one, only these, or all but these.
struct Targets {
  // Decides how list is read: kAll ignores the list, kOnly allows just the listed targets, kExcept
  // allows every target except the listed ones.
  enum { kAll, kOnly, kExcept } kind;
  std::vector<int> list;
  // Scans the whole list for t, then applies kind. For example, Only({11}) gives true only for t =
  // 11, and Except({5, 7}) gives false for t = 5 and true for t = 6.
  bool Allows(int t) const {
    bool listed = false;
    for (int v : list) listed = listed || v == t;
    return kind == kAll || (kind == kOnly ? listed : !listed);
  }
};
// An empty list is fine here because Allows returns true for kAll before the list matters.
const Targets kAll{Targets::kAll, {}};
Targets Only(std::vector<int> l) {
  return {Targets::kOnly, std::move(l)};
}
Targets Except(std::vector<int> l) {
  return {Targets::kExcept, std::move(l)};
}

// One row of the expected table: the menu id, the name used in failure messages, what the command
// puts on the wire, and which targets it is for.
struct Expect {
  int id;
  const char* name;
  Sends sends;
  Targets targets;
  // Only Put Text in Log sets this. It applies only to kNothing rows, because ExpectedEnabled
  // reads it in that case alone.
  bool needsLog = false;
};

// A function-local static, so the table is built on the first call and every test after that
// shares the same rows by reference.
const std::vector<Expect>& Commands() {
  static const std::vector<Expect> kCommands = {
      {cmd::kTargetSw, "Target S/W", Sends::kNothing, kAll},
      {cmd::kDataSource, "Data Source", Sends::kNothing, kAll},
      {cmd::kGpsTimeToPcTime, "GPS Time to PC Time", Sends::kNothing, kAll},
      {cmd::kPreferences, "Preferences", Sends::kNothing, kAll},
      {cmd::kAbout, "About", Sends::kNothing, kAll},
      {cmd::kExit, "Exit", Sends::kNothing, kAll},
      {cmd::kOpenDataSource, "Open Data Source", Sends::kNothing, kAll},
      {cmd::kOpenLogFile, "Open Log File", Sends::kNothing, kAll},
      {cmd::kPutTextInLog, "Put Text in Log", Sends::kNothing, kAll, true},
      {cmd::kSetupStr4500, "Setup STR4500", Sends::kNothing, kAll},
      {cmd::kWindowCascade, "Cascade", Sends::kNothing, kAll},
      {cmd::kWindowTile, "Tile", Sends::kNothing, kAll},
      {cmd::kWindowArrangeIcons, "Arrange Icons", Sends::kNothing, kAll},
      {cmd::kSetExtendedEphemeris, "Set Extended Ephemeris", Sends::kNothing, Only({1, 9, 10, 12})},
      {cmd::kPollExtendedEphemeris, "Extended Ephemeris info", Sends::kNothing,
       Only({1, 9, 10, 12})},
      {cmd::kPauseDisplay, "Pause Display", Sends::kEither, kAll},  // sends nothing, needs a source
      {cmd::kInitDataSource, "Initialize", Sends::kEither, kAll},
      {cmd::kSyncProtocolBaud, "Synchronize", Sends::kEither, kAll},
      {cmd::kTransmitSerialMessage, "Transmit Serial Message", Sends::kEither, kAll},
      {cmd::kSwitchKc2xConfig, "KC2x SW Config", Sends::kEither, Only({11})},
      {cmd::kAgcIfBwMode, "IF BW Mode", Sends::kEither, Only({14})},
      {cmd::kAgcRfPowerMode, "RF Power Mode", Sends::kEither, Only({14})},
      {cmd::kSwitchToZelvo, "Switch to Zelvo", Sends::kNmea, kAll},
      {cmd::kSwitchToNmea, "Switch to NMEA", Sends::kBinary, Except({5, 7})},
      {cmd::kSwitchToUser1, "Switch to User1", Sends::kBinary, Except({5, 7})},
      {cmd::kSetMainSerialPort, "Set Main Serial Port", Sends::kBinary, Except({5, 7})},
      {cmd::kSetDgpsSerialPort, "Set DGPS Serial Port", Sends::kBinary, Except({5, 6, 7, 12})},
      {cmd::kSetUartConfig, "UART Configuration", Sends::kBinary, Except({5, 7})},
      {cmd::kSetAlmanac, "Set Almanac", Sends::kBinary, kAll},
      {cmd::kSetEphemeris, "Set Ephemeris", Sends::kBinary, kAll},
      {cmd::kSwitchOperatingMode, "Operating Mode", Sends::kBinary, Except({13})},
      {cmd::kDisableBroadcastEph, "Disable Broadcast Eph", Sends::kBinary, Only({1, 9, 10, 12})},
      {cmd::kAgcIfTestPoint, "IF Test Point", Sends::kBinary, Only({14})},
      {cmd::kAgcExternalInternal, "External/Internal AGC", Sends::kBinary, Only({14})},
      {cmd::kSetLowPower, "Low Power", Sends::kBinary, Except({4, 5, 7, 10})},
      {cmd::kSetApm, "APM", Sends::kBinary, Only({6, 12})},
      {cmd::kSetMessageRate, "Message Rate", Sends::kBinary, kAll},
      {cmd::kPeekPoke, "Peek/Poke", Sends::kBinary, kAll},
      {cmd::kNavModeMask, "Mode Mask", Sends::kBinary, kAll},
      {cmd::kNavDopMask, "DOP Mask", Sends::kBinary, kAll},
      {cmd::kNavElevationMask, "Elevation Mask", Sends::kBinary, kAll},
      {cmd::kNavPowerMask, "Power Mask", Sends::kBinary, kAll},
      {cmd::kNavStaticNav, "Static Navigation", Sends::kBinary, kAll},
      {cmd::kNavDgpsMode, "DGPS Mode", Sends::kBinary, Except({6, 12})},
      {cmd::kNavDgpsSource, "DGPS Source", Sends::kBinary, Except({6, 12})},
      {cmd::kNavSbasControl, "SBAS Control", Sends::kBinary, Except({6, 12})},
      {cmd::kPollSwVersion, "Poll SW Version", Sends::kBinary, kAll},
      {cmd::kPollClockStatus, "Poll Clock Status", Sends::kBinary, kAll},
      {cmd::kPollNavParameters, "Poll Nav Parameters", Sends::kBinary, kAll},
      {cmd::kPollAlmanac, "Poll Almanac", Sends::kBinary, kAll},
      {cmd::kPollEphemeris, "Poll Ephemeris", Sends::kBinary, kAll},
      {cmd::kPollEphemerisState, "Ephemeris State", Sends::kBinary, Only({1, 9, 10, 12})},
      {cmd::kPollBtAddress, "Bluetooth Address", Sends::kBinary, kAll},
      {cmd::kPollBtNumPaired, "Bluetooth Num Paired", Sends::kBinary, kAll},
      {cmd::kPollBtPairedDevice, "Bluetooth Paired Device", Sends::kBinary, kAll},
      {cmd::kPollBtDynamicConfig, "Bluetooth Dynamic Config", Sends::kBinary, kAll},
      {cmd::kPollAgcIfBandwidth, "AGC IF Bandwidth", Sends::kBinary, Only({14})},
      {cmd::kPollAgcRfPowerMode, "AGC RF Power Mode", Sends::kBinary, Only({14})},
      {cmd::kDrNavInit, "ZelvoDR initialisation", Sends::kBinary, kAll},
      {cmd::kDrNavModeControl, "ZelvoDR Navigation Mode", Sends::kBinary, kAll},
      {cmd::kDrGyroFactoryCal, "Gyro Factory Calibration", Sends::kBinary, Except({10})},
      {cmd::kDrSensorParams, "DR Sensor's Parameters", Sends::kBinary, Except({10})},
      {cmd::kDrPollValidity, "Poll DR validity", Sends::kBinary, Except({10})},
      {cmd::kDrPollGyroFactoryCal, "Poll Gyro Calibration", Sends::kBinary, Except({10})},
      {cmd::kDrPollSensorParams, "Poll Sensor's Parameters", Sends::kBinary, Except({10})},
      {cmd::kDrInitialUserInput, "DR Initial User Input", Sends::kBinary, Except({10})},
      {cmd::kDrGenericSensorParam, "Generic Sensor Param", Sends::kBinary, Except({10})},
  };
  return kCommands;
}

// Each value stands for one pair of CommandState flags. kClosed means no source and no NMEA flag,
// and the tests never build a closed source that is in NMEA mode.
enum class Link { kClosed, kBinary, kNmea };
const char* LinkName(Link l) {
  return l == Link::kClosed ? "closed" : l == Link::kBinary ? "binary" : "NMEA";
}

// The independent model the real rules are checked against. The target is tested first, so a
// command for other software is off whatever the link or log. For example, Switch to NMEA
// (kBinary, Except({5, 7})) is on at T 3 over a binary link and off at T 3 over NMEA.
bool ExpectedEnabled(const Expect& e, Link link, int t, bool logOpen) {
  if (!e.targets.Allows(t)) return false;
  switch (e.sends) {
    case Sends::kNothing:
      return !e.needsLog || logOpen;
    case Sends::kBinary:
      return link == Link::kBinary;
    case Sends::kEither:
      return link != Link::kClosed;
    case Sends::kNmea:
      return link == Link::kNmea;
  }
  // Reached only if sends holds a value outside the four enumerators, since each case above
  // returns.
  return false;
}

}  // namespace

class CommandRulesTest : public QObject {
  Q_OBJECT
 private slots:
  // Menu id x protocol mode x target software, with the reason a disabled
  // command gives.
  void everyCommandPerProtocolAndTarget() {
    // Counts every combination tried: 3 links × 16 targets × 2 log states gives 96 per command.
    int checked = 0;
    for (const Expect& e : Commands()) {
      for (Link link : {Link::kClosed, Link::kBinary, Link::kNmea}) {
        // Sweeps from one below zero up to 14, so every target named in the lists and values named
        // in none of them are all tried.
        for (int t = -1; t <= 14; ++t) {
          for (bool logOpen : {false, true}) {
            CommandState s;
            // These two lines are the only mapping from Link to the state under test, so kClosed
            // never sets nmeaMode.
            s.sourceOpen = link != Link::kClosed;
            s.nmeaMode = link == Link::kNmea;
            s.logOpen = logOpen;
            s.target = t;
            const bool expected = ExpectedEnabled(e, link, t, logOpen);
            // Names the exact case in a failure, for example "Poll Almanac, NMEA, T 3, log open".
            const std::string where = std::string(e.name) + ", " + LinkName(link) + ", T " +
                                      std::to_string(t) + (logOpen ? ", log open" : "");
            QVERIFY2(CommandEnabled(e.id, s) == expected, where.c_str());
            ++checked;
            // Enabled commands have no reason to check. Only the disabled ones go on to the reason
            // test below.
            if (expected) continue;
            // A disabled command says what is missing, the protocol first.
            const std::string why = CommandDisabledReason(e.id, s);
            QVERIFY2(!why.empty(), where.c_str());
            // The branch order fixes which reason wins when several apply. A missing source comes
            // first, then the wrong protocol, then the log, and the target last.
            std::string want;
            // Pause Display is marked kEither, so with no source it also expects the source reason
            // even though it sends nothing.
            if (e.sends != Sends::kNothing && link == Link::kClosed)
              want = "needs an open data source";
            else if (e.sends == Sends::kBinary && link == Link::kNmea && e.targets.Allows(t))
              want = "needs the binary protocol";
            else if (e.sends == Sends::kNmea && link == Link::kBinary)
              want = "needs the NMEA protocol";
            else if (e.needsLog && !logOpen)
              want = "needs an open log file";
            else
              want = "target software";
            // A substring match, so the real reason may wrap the expected phrase in more words.
            QVERIFY2(why.find(want) != std::string::npos, (where + ": " + why).c_str());
          }
        }
      }
    }
    // A floor rather than an exact count, so rows can be added while an empty table or a broken
    // loop still fails.
    QVERIFY(checked > 3000);
  }

  // A source that cannot send (gpsd without its control socket): every
  // command that sends is off with the source's reason, the others are as
  // they would be.
  void sourceThatCannotSendOffersNoCommand() {
    // Compared whole at the check on the exact reason, so the rules must pass this text on
    // unchanged.
    const std::string reason =
        "gpsd owns the port; start gpsd with a control socket to send commands";
    int blocked = 0;
    for (const Expect& e : Commands()) {
      // The closed link is left out because a blocked send only matters once a source is open.
      for (Link link : {Link::kBinary, Link::kNmea}) {
        for (int t = -1; t <= 14; ++t) {
          CommandState s;
          s.sourceOpen = true;
          s.nmeaMode = link == Link::kNmea;
          // The log is held open so that Put Text in Log depends on the target alone here.
          s.logOpen = true;
          s.target = t;
          // The state before sending is blocked. The same state is then reused with only
          // sendBlocked added.
          const bool free = CommandEnabled(e.id, s);
          // Pausing the display needs an open source but sends nothing.
          const bool sends = e.sends != Sends::kNothing && e.id != cmd::kPauseDisplay;
          // Set only after free is taken, so the one difference between the two checks is the
          // block.
          s.sendBlocked = reason;
          const std::string where =
              std::string(e.name) + ", " + LinkName(link) + ", T " + std::to_string(t);
          // Commands that send go off. All others, including Pause Display, keep exactly the state
          // they had before the block.
          QVERIFY2(CommandEnabled(e.id, s) == (free && !sends), where.c_str());
          if (free && sends) {
            // The source's own text is expected word for word, not the protocol or target reason,
            // whenever the block alone turned the command off.
            QCOMPARE(CommandDisabledReason(e.id, s), reason);
            ++blocked;
          }
        }
      }
    }
    // Guards against the loops silently checking almost nothing.
    QVERIFY(blocked > 500);
  }

  // The views, Close All and an unknown id.
  void viewsAlwaysAndUnknownNever() {
    // A default state is expected to leave Close All off, with the view reason.
    CommandState s;
    QVERIFY(!CommandEnabled(cmd::kWindowCloseAll, s));
    QCOMPARE(CommandDisabledReason(cmd::kWindowCloseAll, s), std::string("needs an open view"));
    s.anyViewOpen = true;
    QVERIFY(CommandEnabled(cmd::kWindowCloseAll, s));
    // Slots whose commandId is not positive have no menu command and are skipped. Every other view
    // command must be on with no source, protocol or log set.
    for (const ViewSlot& v : kViewSlots)
      if (v.commandId > 0) QVERIFY(CommandEnabled(v.commandId, s));
    // An id outside the table must be off, and its needs must read as no command at all.
    QVERIFY(!CommandEnabled(12345, s));
    QCOMPARE(CommandNeedsOf(12345), CommandNeeds::kNoCommand);
  }
};

// Runs the tests with a core application and no windows, since the rules are plain functions over
// CommandState.
QTEST_GUILESS_MAIN(CommandRulesTest)
#include "command_rules_test.moc"
