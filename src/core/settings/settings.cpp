/*
 * Reads and writes the program's settings groups through one field table per group. Each table
 * pairs a key name with a pointer to an int or string member, and the shared LoadFields and
 * SaveFields templates walk it, so a group's keys and their order come from its table, and their
 * defaults from its struct. The ZELVO_GROUP_LOAD_SAVE macro binds each group's Load and Save to
 * its table and section. PrepareIniFile runs the start-up check and, on a version mismatch,
 * rewrites the file from ResetEntries. Its window placements come from kDefaultPlacements, the
 * same table ResetDefault searches.
 */
#include "settings/settings.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <span>
#include <variant>

#include "platform/prompt.h"

namespace zelvo {
namespace {

// One key of a group: its name and the member that holds it. The member's
// type gives the key's type (integer or string); the member's initial value
// in a default-constructed group is the key's default.
template <class T>
struct Field {
  const char* key;
  // The alternative held tells LoadFields and SaveFields whether to use GetInt and std::to_string
  // or to copy the text unchanged.
  std::variant<int T::*, std::string T::*> member;
};

// GCC 12 follows the string branch into groups that have only integer keys
// and warns about a read it can never make; the variant picks the branch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
template <class T>
void LoadFields(const CIniFile& ini, const char* section, T& group,
                std::span<const Field<T>> fields) {
  // A fresh group supplies each key's default, so an absent key reads as the struct's initial
  // value even when group already holds other values.
  const T defaults{};
  for (const auto& f : fields) {
    if (const auto* m = std::get_if<int T::*>(&f.member)) {
      group.*(*m) = ini.GetInt(section, f.key, defaults.*(*m));
    } else {
      const auto s = std::get<std::string T::*>(f.member);
      group.*s = ini.GetString(section, f.key, defaults.*s);
    }
  }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Collects every key of the group first and hands them to a single Write, so the file is replaced
// once per group rather than once per key.
template <class T>
bool SaveFields(CIniFile& ini, const char* section, const T& group,
                std::span<const Field<T>> fields) {
  std::vector<CIniEntry> entries;
  entries.reserve(fields.size());
  for (const auto& f : fields) {
    std::string value;
    if (const auto* m = std::get_if<int T::*>(&f.member)) {
      value = std::to_string(group.*(*m));
    } else {
      value = group.*std::get<std::string T::*>(f.member);
    }
    entries.push_back({section, f.key, std::move(value)});
  }
  return ini.Write(entries);
}

// The RcvrInit keys that both initialisations share, after their own.
template <class T>
std::vector<Field<T>> RcvrInitFields(std::initializer_list<Field<T>> own) {
  // The group's own keys come first and the shared keys follow, so RcvrInit is written in that
  // order by both initialisations.
  std::vector<Field<T>> fields(own);
  fields.insert(fields.end(), {
                                  {"ClkOffset", &T::clkOffset},
                                  {"UsePcTime", &T::usePcTime},
                                  {"UtcOffset", &T::utcOffset},
                                  {"Wk", &T::wk},
                                  {"Tow", &T::tow},
                                  {"ChnlCnt", &T::chnlCnt},
                                  {"CfgBits", &T::cfgBits},
                                  {"SEABits", &T::seaBits},
                                  {"UseFctryBaud", &T::useFctryBaud},
                              });
  return fields;
}

const Field<CMainSettings> kMainFields[] = {
    {kIniOpenViewsKey, &CMainSettings::openViews},
};

const Field<CDataSrcSettings> kDataSrcFields[] = {
    {"Src", &CDataSrcSettings::src},
    {"SerPort", &CDataSrcSettings::serPort},
    {"SerBaud", &CDataSrcSettings::serBaud},
    {"SerDbit", &CDataSrcSettings::serDbit},
    {"SerPar", &CDataSrcSettings::serPar},
    {"SerSbit", &CDataSrcSettings::serSbit},
    {"FileName", &CDataSrcSettings::fileName},
    {"FileType", &CDataSrcSettings::fileType},
    {"FileFormat", &CDataSrcSettings::fileFormat},
    {"AuxSerPort", &CDataSrcSettings::auxSerPort},
    {"AuxSerBaud", &CDataSrcSettings::auxSerBaud},
    {"AuxSerDbit", &CDataSrcSettings::auxSerDbit},
    {"AuxSerPar", &CDataSrcSettings::auxSerPar},
    {"AuxSerSbit", &CDataSrcSettings::auxSerSbit},
    {"UseAuxSrc", &CDataSrcSettings::useAuxSrc},
    {"CreateVsp", &CDataSrcSettings::createVsp},
    {"VspPort", &CDataSrcSettings::vspPort},
    {"HWFC", &CDataSrcSettings::hwfc},
};

// Both RcvrInit groups use the section inherited from CRcvrInitCommon: each Load or Save touches
// the same nine shared keys, plus PosX/PosY/PosZ here or the four DR keys below.
const std::vector<Field<CRcvrInitSettings>> kRcvrInitFields = RcvrInitFields<CRcvrInitSettings>({
    {"PosX", &CRcvrInitSettings::posX},
    {"PosY", &CRcvrInitSettings::posY},
    {"PosZ", &CRcvrInitSettings::posZ},
});

const std::vector<Field<CRcvrInitDrSettings>> kRcvrInitDrFields =
    RcvrInitFields<CRcvrInitDrSettings>({
        {"DRLat", &CRcvrInitDrSettings::drLat},
        {"DRLong", &CRcvrInitDrSettings::drLong},
        {"DRAlt", &CRcvrInitDrSettings::drAlt},
        {"DRHdg", &CRcvrInitDrSettings::drHdg},
    });

const Field<CReceiverInitSettings> kReceiverInitFields[] = {
    {"SetPCTime", &CReceiverInitSettings::setPcTime},
};

const Field<CLogSettings> kLogFields[] = {
    {"File", &CLogSettings::file},       {"Msgs", &CLogSettings::msgs},
    {"LogGPX", &CLogSettings::logGpx},   {"KmlOption", &CLogSettings::kmlOption},
    {"KmlPath", &CLogSettings::kmlPath},
};

const Field<CSWSelectionSettings> kSWSelectionFields[] = {
    {"EnableSWAutoDetect", &CSWSelectionSettings::enableSwAutoDetect},
    {"SWSelectionNumber", &CSWSelectionSettings::swSelectionNumber},
};

const Field<CRandSettings> kRandFields[] = {
    {"TimerDelay", &CRandSettings::timerDelay},
};

const Field<CNmeaServerSettings> kNmeaServerFields[] = {
    {"Enabled", &CNmeaServerSettings::enabled},
    {"Address", &CNmeaServerSettings::address},
    {"Port", &CNmeaServerSettings::port},
};

const Field<CPreferencesSettings> kPreferencesFields[] = {
    {"ReinitInterval", &CPreferencesSettings::reinitInterval},
    {"ShowSimRemoteControl", &CPreferencesSettings::showSimRemote},
};

const Field<CSigViewSettings> kSigViewFields[] = {
    {"GraphType", &CSigViewSettings::graphType},
    {"WheeltickOdoLow", &CSigViewSettings::wheeltickOdoLow},
    {"WheeltickOdoHigh", &CSigViewSettings::wheeltickOdoHigh},
    {"WheeltickDeltaLow", &CSigViewSettings::wheeltickDeltaLow},
    {"WheeltickDeltaHigh", &CSigViewSettings::wheeltickDeltaHigh},
};

const Field<CRadarViewSettings> kRadarViewFields[] = {
    {"Orientation", &CRadarViewSettings::orientation},
    {"OuterRadPos", &CRadarViewSettings::outerRadPos},
    {"OuterRadVel", &CRadarViewSettings::outerRadVel},
};

const Field<CMapViewSettings> kMapViewFields[] = {
    {"Scale", &CMapViewSettings::scale}, {"Lat", &CMapViewSettings::lat},
    {"Lon", &CMapViewSettings::lon},     {"Ring0", &CMapViewSettings::ring0},
    {"Ring1", &CMapViewSettings::ring1}, {"Ring2", &CMapViewSettings::ring2},
};

const Field<CWindowPlacement> kPlacementFields[] = {
    {"WplLength", &CWindowPlacement::length},   {"WplFlags", &CWindowPlacement::flags},
    {"WplShowCmd", &CWindowPlacement::showCmd}, {"WplMinX", &CWindowPlacement::minX},
    {"WplMinY", &CWindowPlacement::minY},       {"WplMaxX", &CWindowPlacement::maxX},
    {"WplMaxY", &CWindowPlacement::maxY},       {"WplNormalL", &CWindowPlacement::normalL},
    {"WplNormalT", &CWindowPlacement::normalT}, {"WplNormalR", &CWindowPlacement::normalR},
    {"WplNormalB", &CWindowPlacement::normalB},
};

// The window placements a reset stores: section and normal rectangle.
struct DefaultPlacement {
  // Name of the window's section; the four ints are its normal rectangle as left, top, right,
  // bottom.
  const char* section;
  int left, top, right, bottom;
};

// The sections a reset fills. kWindowSections also lists VwAuxOutput, VwEph and VwWheeltick, which
// are absent here, so a reset leaves them empty and ResetDefault gives nothing for them.
constexpr DefaultPlacement kDefaultPlacements[] = {
    {"Main", 0, 0, 1024, 732},           {"VwSig", 0, 0, 452, 350},
    {"VwSigTrk", 0, 0, 452, 343},        {"VwMap", 452, 0, 798, 350},
    {"VwRad", 798, 0, 1012, 240},        {"VwDbg", 0, 350, 570, 626},
    {"VwResp", 570, 350, 798, 626},      {"VwErr", 798, 240, 1015, 626},
    {"VwNav", 0, 0, 356, 266},           {"VwDgps", 486, 0, 928, 331},
    {"VwGeod", 0, 169, 302, 603},        {"VwTiming", 0, 256, 322, 468},
    {"VwOutput", 0, 200, 450, 600},      {"VwDr20", 71, 3, 586, 581},
    {"VwDr20Sensor", 223, 27, 984, 527}, {"VwZelvoSenseGraph", 33, 142, 408, 548},
};

}  // namespace

IniStartup PrepareIniFile(CIniFile& ini, IPrompt* prompt) {
  IniStartup result;
  // The file as it was, before the Note goes in: what a reset keeps a copy of.
  const std::optional<std::string> original = zelvo::ini::ReadFileText(ini.Path());
  // The Note write doubles as the test of whether the file can be written at all.
  result.writable = ini.WriteString(kIniMainSection, kIniNoteKey, kIniNote);
  if (!result.writable && prompt != nullptr) {
    prompt->MessageBox(kIniNotWritableText, kAppCaption, IPrompt::kOk | IPrompt::kIconWarning);
  }
  // An absent Version reads as "", which never equals kIniVersion, so a new or empty file is reset
  // as well.
  if (ini.GetString(kIniMainSection, kIniVersionKey, "") != kIniVersion) {
    // A file that is there but not ours to read (another version, garbage, cut
    // short) is kept beside it before the defaults replace it.
    const std::string backup = ini.Path() + kIniBackupSuffix;
    // A backup is made only when the old file had content and the folder could be written; a
    // missing or empty file is reset without a backup or a message.
    if (result.writable && original && !original->empty())
      result.backup = zelvo::ini::WriteFileText(backup, *original);
    result.reset = ini.Recreate(ResetEntries());
    // The message is shown only when both the reset and the backup succeeded, since it names the
    // backup file.
    if (result.reset && result.backup && prompt != nullptr) {
      char text[PATH_MAX + 160];
      // snprintf cuts a longer message at the buffer's size.
      std::snprintf(text, sizeof text, kIniResetText, backup.c_str());
      prompt->MessageBox(text, kAppCaption, IPrompt::kOk | IPrompt::kIconWarning);
    }
  }
  return result;
}

std::vector<CIniEntry> ResetEntries() {
  std::vector<CIniEntry> entries = {
      {kIniMainSection, kIniNoteKey, kIniNote},
      {kIniMainSection, kIniVersionKey, kIniVersion},
      {kIniMainSection, kIniOpenViewsKey, kResetOpenViews},
  };
  // Each default placement adds its eleven keys in kPlacementFields order, so a reset file lists
  // the sections in table order starting with Main.
  for (const auto& d : kDefaultPlacements) {
    const auto placement = CWindowPlacement::Default(d.left, d.top, d.right, d.bottom);
    for (auto& e : placement.Entries(d.section)) entries.push_back(std::move(e));
  }
  return entries;
}

// Each group gets Load and Save bound to its own kSection; the two RcvrInit groups find kSection
// through CRcvrInitCommon.
#define ZELVO_GROUP_LOAD_SAVE(Type, fields)                \
  void Type::Load(const CIniFile& ini) {                   \
    LoadFields<Type>(ini, kSection, *this, fields);        \
  }                                                        \
  bool Type::Save(CIniFile& ini) const {                   \
    return SaveFields<Type>(ini, kSection, *this, fields); \
  }

ZELVO_GROUP_LOAD_SAVE(CMainSettings, kMainFields)
ZELVO_GROUP_LOAD_SAVE(CDataSrcSettings, kDataSrcFields)
ZELVO_GROUP_LOAD_SAVE(CRcvrInitSettings, kRcvrInitFields)
ZELVO_GROUP_LOAD_SAVE(CRcvrInitDrSettings, kRcvrInitDrFields)
ZELVO_GROUP_LOAD_SAVE(CReceiverInitSettings, kReceiverInitFields)
ZELVO_GROUP_LOAD_SAVE(CLogSettings, kLogFields)
ZELVO_GROUP_LOAD_SAVE(CSWSelectionSettings, kSWSelectionFields)
ZELVO_GROUP_LOAD_SAVE(CRandSettings, kRandFields)
ZELVO_GROUP_LOAD_SAVE(CNmeaServerSettings, kNmeaServerFields)
ZELVO_GROUP_LOAD_SAVE(CPreferencesSettings, kPreferencesFields)
ZELVO_GROUP_LOAD_SAVE(CSigViewSettings, kSigViewFields)
ZELVO_GROUP_LOAD_SAVE(CRadarViewSettings, kRadarViewFields)
ZELVO_GROUP_LOAD_SAVE(CMapViewSettings, kMapViewFields)

#undef ZELVO_GROUP_LOAD_SAVE

std::string CMapViewSettings::FormatScale(double metresPerPixel) {
  char buf[64];
  // to_chars ignores the locale, so the decimal point is always '.'; 0.3 gives "0.30" and 12.345
  // gives "12.35". A value whose fixed form does not fit in 64 characters, such as 1e100, fails
  // and gives an empty string.
  const auto r = std::to_chars(buf, buf + sizeof buf, metresPerPixel, std::chars_format::fixed, 2);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

CWindowPlacement CWindowPlacement::Default(int left, int top, int right, int bottom) {
  CWindowPlacement p;
  // A nonzero length is what Restore takes as a stored placement; 44 marks a reset default.
  p.length = kValidLength;
  p.flags = 0;
  p.showCmd = kShow;
  // -1 leaves the minimised and maximised positions unset.
  p.minX = p.minY = p.maxX = p.maxY = -1;
  p.normalL = left;
  p.normalT = top;
  p.normalR = right;
  p.normalB = bottom;
  return p;
}

std::optional<CWindowPlacement> CWindowPlacement::ResetDefault(std::string_view section) {
  // Matches section names ignoring ASCII case, so "vwmap" finds VwMap and yields the rectangle
  // 452, 0, 798, 350.
  const auto same = [section](std::string_view name) {
    if (name.size() != section.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(name[i])) !=
          std::tolower(static_cast<unsigned char>(section[i])))
        return false;
    return true;
  };
  for (const auto& d : kDefaultPlacements)
    if (same(d.section)) return Default(d.left, d.top, d.right, d.bottom);
  return std::nullopt;
}

std::vector<CIniEntry> CWindowPlacement::Entries(std::string_view section) const {
  std::vector<CIniEntry> entries;
  for (const auto& f : kPlacementFields) {
    // Every placement field is an int member, so the first alternative of the variant is always
    // the one held.
    entries.push_back({std::string(section), f.key, std::to_string(this->*std::get<0>(f.member))});
  }
  return entries;
}

bool CWindowPlacement::Save(CIniFile& ini, std::string_view section) const {
  return ini.Write(Entries(section));
}

// Reads the keys in table order with 0 for absent ones; since WplLength is read first, a section
// without it returns nothing before any other key is read.
std::optional<CWindowPlacement> CWindowPlacement::Restore(const CIniFile& ini,
                                                          std::string_view section) {
  CWindowPlacement p;
  for (const auto& f : kPlacementFields) {
    p.*std::get<0>(f.member) = ini.GetInt(section, f.key, 0);
    if (p.length == 0) return std::nullopt;  // WplLength comes first: nothing stored
  }
  // A placement saved maximised (showCmd 3) comes back as 1, normal; any other show state is
  // returned as stored.
  if (p.showCmd == kShowMaximized) p.showCmd = kShowNormal;
  return p;
}

}  // namespace zelvo
