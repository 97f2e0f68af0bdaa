// The program's settings: the start-up check of the settings file, and one
// typed group per section with its keys and defaults. Section and key names
// are those of the file format and must not change: files move between
// installations unchanged.
//
// Every group's members start at the default that a read of an absent key
// gives. Load reads all keys of the group (defaults for the absent ones);
// Save writes all of them in one replacement of the file and returns false
// when the file could not be written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/inifile.h"

class IPrompt;

namespace zelvo {

inline constexpr char kIniMainSection[] = "Main";
inline constexpr char kIniNoteKey[] = "Note";
inline constexpr char kIniNote[] = "DO NOT EDIT BELOW!";
inline constexpr char kIniVersionKey[] = "Version";
inline constexpr char kIniVersion[] = "3.88";
inline constexpr char kIniOpenViewsKey[] = "OpenViews";
inline constexpr char kResetOpenViews[] = "11111010000000000000";
inline constexpr char kIniNotWritableText[] =
    "Warning: ZelvoDemo cannot edit the INI file.\n"
    "Copy ZelvoDemo to a writable folder to modify settings.";
inline constexpr char kAppCaption[] = "ZelvoDemo";
inline constexpr char kIniBackupSuffix[] = ".bak";
inline constexpr char kIniResetText[] =
    "The settings file could not be read as ZelvoDemo's own and was reset to "
    "the defaults.\nThe old file was kept as %s.";

struct IniStartup {
  bool writable = false;  // the Note write succeeded
  bool reset = false;     // the file was replaced by the defaults
  bool backup = false;    // the old file was kept as path + kIniBackupSuffix
};

// The start-up check, before anything else reads the file: writes Main/Note;
// when that fails, shows kIniNotWritableText through prompt (if any) and goes
// on. Then, when Main/Version is not exactly kIniVersion (also when absent),
// replaces the file by ResetEntries(). The old file is replaced in one step,
// never deleted first, so a reset that cannot be written loses nothing; a
// non-empty old file is first kept as path + kIniBackupSuffix (replacing an
// older copy), and the reset is then announced once with kIniResetText.
IniStartup PrepareIniFile(CIniFile& ini, IPrompt* prompt);

// The content of a reset file, in file order: Main/Note, Main/Version,
// Main/OpenViews, then the default window placements.
std::vector<CIniEntry> ResetEntries();

// Main/OpenViews: one character per view slot, '1' = open. Absent reads as
// "" (no view open); a reset writes kResetOpenViews.
struct CMainSettings {
  static constexpr char kSection[] = "Main";
  std::string openViews;

  void Load(const CIniFile& ini);
  bool Save(CIniFile& ini) const;

  bool operator==(const CMainSettings&) const = default;
};

// DataSrc: the data source chosen in Data Source Setup.
struct CDataSrcSettings {
  static constexpr char kSection[] = "DataSrc";
  int src = 0;  // 0 = serial port, other values the other kinds
  std::string serPort = "COM1";
  std::string serBaud = "57600";
  std::string serDbit = "8";
  std::string serPar = "NONE";
  std::string serSbit = "1";
  std::string fileName;
  std::string fileType = "Binary";
  // The recording's format: "Auto" (told from the content), "Binary", "Hex"
  // or "Text".
  std::string fileFormat = "Auto";
  std::string auxSerPort = "COM2";
  std::string auxSerBaud = "115200";
  std::string auxSerDbit = "8";
  std::string auxSerPar = "NONE";
  std::string auxSerSbit = "1";
  int useAuxSrc = 0;
  int createVsp = 0;
  std::string vspPort;
  std::string hwfc = "OFF";

  void Load(const CIniFile& ini);
  bool Save(CIniFile& ini) const;

  bool operator==(const CDataSrcSettings&) const = default;
};

// RcvrInit keys shared by both receiver initialisations.
struct CRcvrInitCommon {
  static constexpr char kSection[] = "RcvrInit";
  std::string clkOffset = "0";
  int usePcTime = 0;
  int utcOffset = 13;  // GPS-UTC seconds used with the PC clock
  int wk = 0;
  std::string tow = "0";
  int chnlCnt = 12;
  int cfgBits = 136;
  int seaBits = 0;
  int useFctryBaud = 1;

  bool operator==(const CRcvrInitCommon&) const = default;
};

// RcvrInit as the standard receiver initialisation reads and writes it.
struct CRcvrInitSettings : CRcvrInitCommon {
  std::string posX = "0";  // ECEF [m]
  std::string posY = "0";
  std::string posZ = "0";

  void Load(const CIniFile& ini);
  bool Save(CIniFile& ini) const;

  bool operator==(const CRcvrInitSettings&) const = default;
};

// RcvrInit as the dead-reckoning initialisation reads and writes it.
struct CRcvrInitDrSettings : CRcvrInitCommon {
  std::string drLat = "0";
  std::string drLong = "0";
  std::string drAlt = "0";
  std::string drHdg = "0";

  void Load(const CIniFile& ini);
  bool Save(CIniFile& ini) const;

  bool operator==(const CRcvrInitDrSettings&) const = default;
};

// ReceiverInit: set the PC clock from GPS time.
struct CReceiverInitSettings {
  static constexpr char kSection[] = "ReceiverInit";
  int setPcTime = 0;

  void Load(const CIniFile& ini);
  bool Save(CIniFile& ini) const;

  bool operator==(const CReceiverInitSettings&) const = default;
};

// Log: the text log and the KML track.
struct CLogSettings {
  static constexpr char kSection[] = "Log";
  static constexpr int kMidCount = 256;
  std::string file = "zelvocore.gps";
  std::string msgs = std::string(kMidCount, '0');  // one character per MID, '1' = logged
  std::string logGpx = "0";                        // "1" = hex-dump recording
  int kmlOption = 0;
  std::string kmlPath = "zelvocore.kml";

  void Load(const CIniFile& ini);
  bool Save(CIniFile& ini) const;

  bool operator==(const CLogSettings&) const = default;
};

// SWSelection: the target software.
struct CSWSelectionSettings {
  static constexpr char kSection[] = "SWSelection";
  int enableSwAutoDetect = 1;
  int swSelectionNumber = 8;  // 1..14

  void Load(const CIniFile& ini);
  bool Save(CIniFile& ini) const;

  bool operator==(const CSWSelectionSettings&) const = default;
};

// Rand: playback and test-data timer.
struct CRandSettings {
  static constexpr char kSection[] = "Rand";
  int timerDelay = 1000;  // [ms]

  void Load(const CIniFile& ini);
  bool Save(CIniFile& ini) const;

  bool operator==(const CRandSettings&) const = default;
};

// NmeaServer: the TCP server that offers the virtual port's NMEA stream to
// other programs. Nothing listens unless Enabled is 1.
struct CNmeaServerSettings {
  static constexpr char kSection[] = "NmeaServer";
  int enabled = 0;
  std::string address = "127.0.0.1";
  int port = 10110;

  void Load(const CIniFile& ini);
  bool Save(CIniFile& ini) const;

  bool operator==(const CNmeaServerSettings&) const = default;
};

// Preferences: the program's own switches that the Preferences dialog keeps.
// reinitInterval: seconds between periodic re-initialisations of the
// receiver, 0 = off. showSimRemote: 1 puts the signal simulator's remote
// control on the Setup menu.
struct CPreferencesSettings {
  static constexpr char kSection[] = "Preferences";
  static constexpr int kMaxReinitInterval = 86400;
  int reinitInterval = 0;
  int showSimRemote = 0;

  void Load(const CIniFile& ini);
  bool Save(CIniFile& ini) const;

  bool operator==(const CPreferencesSettings&) const = default;
};

// VwSig: the signal view's preferences.
struct CSigViewSettings {
  static constexpr char kSection[] = "VwSig";
  int graphType = 0;  // 0 = bar graph, 1 = line graph
  int wheeltickOdoLow = -100;
  int wheeltickOdoHigh = 1000;
  int wheeltickDeltaLow = -200;
  int wheeltickDeltaHigh = 200;

  void Load(const CIniFile& ini);
  bool Save(CIniFile& ini) const;

  bool operator==(const CSigViewSettings&) const = default;
};

// VwRad: the radar view's preferences.
struct CRadarViewSettings {
  static constexpr char kSection[] = "VwRad";
  int orientation = 0;  // 0 = north up, 1 = heading up
  int outerRadPos = 20;
  std::string outerRadVel = "4.0";

  void Load(const CIniFile& ini);
  bool Save(CIniFile& ini) const;

  bool operator==(const CRadarViewSettings&) const = default;
};

// VwMap: the map view's preferences.
struct CMapViewSettings {
  static constexpr char kSection[] = "VwMap";
  std::string scale = "0.3";  // [m/pixel]
  std::string lat;            // reference position, empty = none
  std::string lon;
  int ring0 = 10;
  int ring1 = 20;
  int ring2 = 30;

  // The Scale text as the preferences store it: two decimals, always with a
  // '.', whatever the process locale.
  static std::string FormatScale(double metresPerPixel);

  void Load(const CIniFile& ini);
  bool Save(CIniFile& ini) const;

  bool operator==(const CMapViewSettings&) const = default;
};

// A window's placement, stored as eleven integer keys in the window's own
// section (Main for the main window, one section per view).
struct CWindowPlacement {
  static constexpr int kValidLength = 44;
  static constexpr int kShowNormal = 1;
  static constexpr int kShowMaximized = 3;
  static constexpr int kShow = 5;

  int length = 0;
  int flags = 0;
  int showCmd = 0;
  int minX = 0;
  int minY = 0;
  int maxX = 0;
  int maxY = 0;
  int normalL = 0;
  int normalT = 0;
  int normalR = 0;
  int normalB = 0;

  // The placement that a reset stores, with the given normal rectangle.
  static CWindowPlacement Default(int left, int top, int right, int bottom);

  // Writes all eleven keys as they are.
  bool Save(CIniFile& ini, std::string_view section) const;

  // The stored placement ready to apply, or nothing when none is stored
  // (WplLength absent or 0). Missing keys read 0; a window saved maximised
  // comes back with the normal show state.
  static std::optional<CWindowPlacement> Restore(const CIniFile& ini, std::string_view section);

  // The eleven keys of one placement, in file order.
  std::vector<CIniEntry> Entries(std::string_view section) const;

  // The placement a reset stores for a window section, or nothing for a
  // section that a reset leaves empty.
  static std::optional<CWindowPlacement> ResetDefault(std::string_view section);

  bool operator==(const CWindowPlacement&) const = default;
};

// Every section that holds a window placement.
inline constexpr const char* kWindowSections[] = {
    "Main",        "VwSig",  "VwSigTrk",     "VwMap",
    "VwRad",       "VwDbg",  "VwResp",       "VwErr",
    "VwNav",       "VwDgps", "VwGeod",       "VwTiming",
    "VwOutput",    "VwDr20", "VwDr20Sensor", "VwZelvoSenseGraph",
    "VwAuxOutput", "VwEph",  "VwWheeltick"};

}  // namespace zelvo
