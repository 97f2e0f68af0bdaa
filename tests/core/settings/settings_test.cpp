#include "settings/settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/prompt.h"
#include "settings/inipath.h"
#include "temp_dir.h"

namespace {

using zelvo::test::ReadFile;
using zelvo::test::TempDir;
using zelvo::test::WriteFile;

using KeyMap = std::map<std::pair<std::string, std::string>, std::string>;

// Every key line of a settings file as written by CIniFile (names exactly as
// spelled), to check that a file holds these keys and nothing else.
KeyMap KeysOf(const std::string& text) {
  KeyMap keys;
  std::string section;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.front() == '[') {
      section = line.substr(1, line.find(']') - 1);
    } else if (const auto eq = line.find('='); eq != std::string::npos) {
      keys[{section, line.substr(0, eq)}] = line.substr(eq + 1);
    }
  }
  return keys;
}

class RecordingPrompt : public IPrompt {
 public:
  struct Call {
    std::string text;
    std::string caption;
    unsigned flags;
  };
  int MessageBox(const char* text, const char* caption, unsigned flags) override {
    calls.push_back({text, caption, flags});
    return kIdOk;
  }
  std::vector<Call> calls;
};

// What a reset must leave in the file, and nothing else.
KeyMap ExpectedResetKeys() {
  KeyMap keys = {
      {{"Main", "Note"}, "DO NOT EDIT BELOW!"},
      {{"Main", "Version"}, "3.88"},
      {{"Main", "OpenViews"}, "11111010000000000000"},
  };
  struct Rect {
    const char* section;
    int l, t, r, b;
  };
  const Rect rects[] = {
      {"Main", 0, 0, 1024, 732},           {"VwSig", 0, 0, 452, 350},
      {"VwSigTrk", 0, 0, 452, 343},        {"VwMap", 452, 0, 798, 350},
      {"VwRad", 798, 0, 1012, 240},        {"VwDbg", 0, 350, 570, 626},
      {"VwResp", 570, 350, 798, 626},      {"VwErr", 798, 240, 1015, 626},
      {"VwNav", 0, 0, 356, 266},           {"VwDgps", 486, 0, 928, 331},
      {"VwGeod", 0, 169, 302, 603},        {"VwTiming", 0, 256, 322, 468},
      {"VwOutput", 0, 200, 450, 600},      {"VwDr20", 71, 3, 586, 581},
      {"VwDr20Sensor", 223, 27, 984, 527}, {"VwZelvoSenseGraph", 33, 142, 408, 548},
  };
  for (const Rect& r : rects) {
    const std::pair<const char*, int> values[] = {
        {"WplLength", 44},   {"WplFlags", 0},     {"WplShowCmd", 5},   {"WplMinX", -1},
        {"WplMinY", -1},     {"WplMaxX", -1},     {"WplMaxY", -1},     {"WplNormalL", r.l},
        {"WplNormalT", r.t}, {"WplNormalR", r.r}, {"WplNormalB", r.b},
    };
    for (const auto& [key, value] : values) keys[{r.section, key}] = std::to_string(value);
  }
  return keys;
}

constexpr char kWarning[] =
    "Warning: ZelvoDemo cannot edit the INI file.\nCopy ZelvoDemo to a writable folder to modify "
    "settings.";

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_Dir.Ok()); }
  std::string Path() const { return m_Dir.File("ZelvoDemo.ini"); }

  TempDir m_Dir;
};

TEST_F(SettingsTest, StartupResetsEveryFileWithoutTheExactVersion) {
  struct Case {
    const char* name;
    const char* version;  // nullptr: no Version key
    bool reset;
  };
  const Case cases[] = {
      {"current", "3.88", false},  {"blanks around the value", " 3.88 ", false},
      {"older", "3.87", true},     {"longer", "3.880", true},
      {"prefixed", "v3.88", true}, {"empty", "", true},
      {"absent", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = "[Main]\n";
    if (c.version != nullptr) text += std::string("Version=") + c.version + "\n";
    text +=
        "OpenViews=0000000000000000000\n"
        "[DataSrc]\nSerPort=COM7\n"
        "[VwSig]\nWplLength=44\nWplShowCmd=3\nWplNormalR=999\n";
    WriteFile(Path(), text);

    CIniFile ini(Path());
    RecordingPrompt prompt;
    const auto result = zelvo::PrepareIniFile(ini, &prompt);
    EXPECT_TRUE(result.writable);
    EXPECT_EQ(result.reset, c.reset);
    EXPECT_EQ(result.backup, c.reset);

    const std::string after = ReadFile(Path());
    if (c.reset) {
      // The old file is kept beside it, and the reset is told once.
      EXPECT_EQ(ReadFile(Path() + ".bak"), text);
      ASSERT_EQ(prompt.calls.size(), 1u);
      EXPECT_NE(prompt.calls[0].text.find("reset to the defaults"), std::string::npos);
      EXPECT_NE(prompt.calls[0].text.find(Path() + ".bak"), std::string::npos);
      EXPECT_EQ(KeysOf(after), ExpectedResetKeys());
      EXPECT_EQ(after.rfind("[Main]\nNote=DO NOT EDIT BELOW!\nVersion=3.88\nOpenViews=", 0), 0u)
          << after;
    } else {
      EXPECT_TRUE(prompt.calls.empty());
      EXPECT_EQ(ini.GetString("Main", "Note", ""), "DO NOT EDIT BELOW!");
      EXPECT_EQ(ini.GetString("DataSrc", "SerPort", ""), "COM7");
      EXPECT_EQ(ini.GetString("VwSig", "WplNormalR", ""), "999");
    }
  }
}

TEST_F(SettingsTest, FirstStartCreatesTheDefaultFile) {
  CIniFile ini(Path());
  RecordingPrompt prompt;
  const auto result = zelvo::PrepareIniFile(ini, &prompt);
  EXPECT_TRUE(result.writable);
  EXPECT_TRUE(result.reset);
  EXPECT_EQ(KeysOf(ReadFile(Path())), ExpectedResetKeys());
  EXPECT_FALSE(std::filesystem::exists(Path() + ".bak")) << "nothing to keep";
  EXPECT_TRUE(prompt.calls.empty());
}

// Garbage and a file cut short are kept (replacing an older copy) before the
// reset; a second start with the now valid file keeps no new copy.
TEST_F(SettingsTest, AnUnreadableFileIsKeptBesideTheReset) {
  const std::string garbage(
      "\x7F"
      "ELF\0\x01\x02[Main\nVersion",
      17);
  for (const std::string& old : {garbage, std::string("[Main]\nNote=DO NOT EDIT BELOW!\nVers")}) {
    WriteFile(Path() + ".bak", "an older copy");
    WriteFile(Path(), old);
    CIniFile ini(Path());
    RecordingPrompt prompt;
    EXPECT_TRUE(zelvo::PrepareIniFile(ini, &prompt).reset);
    EXPECT_EQ(ReadFile(Path() + ".bak"), old);
    EXPECT_EQ(prompt.calls.size(), 1u);

    RecordingPrompt second;
    EXPECT_FALSE(zelvo::PrepareIniFile(ini, &second).reset);
    EXPECT_EQ(ReadFile(Path() + ".bak"), old);
    EXPECT_TRUE(second.calls.empty());
  }
}

// A settings file made read-only is not writable: the start-up warns, and
// neither the Note nor a reset nor any later write touches it.
TEST_F(SettingsTest, AReadOnlyFileIsNotWritableAndStaysAsItIs) {
  for (const char* text : {"[Main]\nVersion=3.88\n[DataSrc]\nSerPort=COM7\n",
                           "[Main]\nVersion=3.10\n[DataSrc]\nSerPort=COM7\n"}) {
    SCOPED_TRACE(text);
    std::filesystem::remove(Path());
    WriteFile(Path(), text);
    std::filesystem::permissions(Path(), std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    CIniFile ini(Path());
    RecordingPrompt prompt;
    const auto result = zelvo::PrepareIniFile(ini, &prompt);
    EXPECT_FALSE(result.writable);
    EXPECT_FALSE(result.reset);
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].text, kWarning);
    EXPECT_FALSE(ini.WriteString("DataSrc", "SerPort", "COM9"));
    EXPECT_EQ(ReadFile(Path()), text);
    EXPECT_EQ(ini.GetString("DataSrc", "SerPort", ""), "COM7");
    EXPECT_FALSE(std::filesystem::exists(Path() + ".bak"));
  }
}

TEST_F(SettingsTest, UnwritableFileWarnsOnceAndRunsOn) {
  const std::string folderAsFile = m_Dir.File("ZelvoDemo.ini");
  ASSERT_TRUE(std::filesystem::create_directory(folderAsFile));
  const std::string regular = m_Dir.File("plain");
  WriteFile(regular, "x");
  const std::string paths[] = {
      m_Dir.File("missing/ZelvoDemo.ini"),  // folder does not exist
      folderAsFile,                         // a folder where the file should be
      regular + "/ZelvoDemo.ini",           // a file where the folder should be
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    CIniFile ini(path);
    RecordingPrompt prompt;
    const auto result = zelvo::PrepareIniFile(ini, &prompt);
    EXPECT_FALSE(result.writable);
    EXPECT_FALSE(result.reset);
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].text, kWarning);
    EXPECT_EQ(prompt.calls[0].caption, "ZelvoDemo");
    EXPECT_EQ(prompt.calls[0].flags, IPrompt::kOk | IPrompt::kIconWarning);

    zelvo::CDataSrcSettings src;
    src.serPort = "changed";
    src.Load(ini);
    EXPECT_EQ(src, zelvo::CDataSrcSettings{}) << "reads fall back to the defaults";
  }
}

// A reset replaces the old file in one step: when the new content cannot be
// written (the file-size limit stands in for a full disk), the old settings
// are still there rather than gone.
TEST_F(SettingsTest, ResetThatCannotBeWrittenKeepsTheOldFile) {
  WriteFile(Path(), "[Main]\nVersion=3.70\n[DataSrc]\nSerPort=COM7\n");
  CIniFile ini(Path());

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 512;  // room for the Note, not for the defaults
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto result = zelvo::PrepareIniFile(ini, nullptr);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_TRUE(result.writable);
  EXPECT_FALSE(result.reset);
  EXPECT_EQ(ReadFile(Path()),
            "[Main]\nVersion=3.70\nNote=DO NOT EDIT BELOW!\n[DataSrc]\nSerPort=COM7\n");
}

// Every key of every group, with its exact name and its default as stored.
struct KeyRow {
  const char* section;
  const char* key;
  char type;  // 'I' integer, 'S' string
  std::string def;
};

std::vector<KeyRow> AllGroupKeys() {
  return {
      {"Main", "OpenViews", 'S', ""},
      {"DataSrc", "Src", 'I', "0"},
      {"DataSrc", "SerPort", 'S', "COM1"},
      {"DataSrc", "SerBaud", 'S', "57600"},
      {"DataSrc", "SerDbit", 'S', "8"},
      {"DataSrc", "SerPar", 'S', "NONE"},
      {"DataSrc", "SerSbit", 'S', "1"},
      {"DataSrc", "FileName", 'S', ""},
      {"DataSrc", "FileType", 'S', "Binary"},
      {"DataSrc", "FileFormat", 'S', "Auto"},
      {"DataSrc", "AuxSerPort", 'S', "COM2"},
      {"DataSrc", "AuxSerBaud", 'S', "115200"},
      {"DataSrc", "AuxSerDbit", 'S', "8"},
      {"DataSrc", "AuxSerPar", 'S', "NONE"},
      {"DataSrc", "AuxSerSbit", 'S', "1"},
      {"DataSrc", "UseAuxSrc", 'I', "0"},
      {"DataSrc", "CreateVsp", 'I', "0"},
      {"DataSrc", "VspPort", 'S', ""},
      {"DataSrc", "HWFC", 'S', "OFF"},
      {"RcvrInit", "PosX", 'S', "0"},
      {"RcvrInit", "PosY", 'S', "0"},
      {"RcvrInit", "PosZ", 'S', "0"},
      {"RcvrInit", "DRLat", 'S', "0"},
      {"RcvrInit", "DRLong", 'S', "0"},
      {"RcvrInit", "DRAlt", 'S', "0"},
      {"RcvrInit", "DRHdg", 'S', "0"},
      {"RcvrInit", "ClkOffset", 'S', "0"},
      {"RcvrInit", "UsePcTime", 'I', "0"},
      {"RcvrInit", "UtcOffset", 'I', "13"},
      {"RcvrInit", "Wk", 'I', "0"},
      {"RcvrInit", "Tow", 'S', "0"},
      {"RcvrInit", "ChnlCnt", 'I', "12"},
      {"RcvrInit", "CfgBits", 'I', "136"},
      {"RcvrInit", "SEABits", 'I', "0"},
      {"RcvrInit", "UseFctryBaud", 'I', "1"},
      {"ReceiverInit", "SetPCTime", 'I', "0"},
      {"Log", "File", 'S', "zelvocore.gps"},
      {"Log", "Msgs", 'S', std::string(256, '0')},
      {"Log", "LogGPX", 'S', "0"},
      {"Log", "KmlOption", 'I', "0"},
      {"Log", "KmlPath", 'S', "zelvocore.kml"},
      {"SWSelection", "EnableSWAutoDetect", 'I', "1"},
      {"SWSelection", "SWSelectionNumber", 'I', "8"},
      {"Rand", "TimerDelay", 'I', "1000"},
      {"VwSig", "GraphType", 'I', "0"},
      {"VwSig", "WheeltickOdoLow", 'I', "-100"},
      {"VwSig", "WheeltickOdoHigh", 'I', "1000"},
      {"VwSig", "WheeltickDeltaLow", 'I', "-200"},
      {"VwSig", "WheeltickDeltaHigh", 'I', "200"},
      {"VwRad", "Orientation", 'I', "0"},
      {"VwRad", "OuterRadPos", 'I', "20"},
      {"VwRad", "OuterRadVel", 'S', "4.0"},
      {"VwMap", "Scale", 'S', "0.3"},
      {"VwMap", "Lat", 'S', ""},
      {"VwMap", "Lon", 'S', ""},
      {"VwMap", "Ring0", 'I', "10"},
      {"VwMap", "Ring1", 'I', "20"},
      {"VwMap", "Ring2", 'I', "30"},
  };
}

// Loads every group from one file and saves it into another.
template <class... Groups>
void CopyGroups(const CIniFile& from, CIniFile& to) {
  auto copy = [&](auto group) {
    group.Load(from);
    EXPECT_TRUE(group.Save(to));
  };
  (copy(Groups{}), ...);
}

void CopyAllGroups(const CIniFile& from, CIniFile& to) {
  CopyGroups<zelvo::CMainSettings, zelvo::CDataSrcSettings, zelvo::CRcvrInitSettings,
             zelvo::CRcvrInitDrSettings, zelvo::CReceiverInitSettings, zelvo::CLogSettings,
             zelvo::CSWSelectionSettings, zelvo::CRandSettings, zelvo::CSigViewSettings,
             zelvo::CRadarViewSettings, zelvo::CMapViewSettings>(from, to);
}

TEST_F(SettingsTest, GroupsReadDefaultsAndWriteExactKeyNames) {
  const CIniFile empty(m_Dir.File("absent.ini"));
  CIniFile out(Path());
  CopyAllGroups(empty, out);

  KeyMap expected;
  for (const KeyRow& row : AllGroupKeys()) expected[{row.section, row.key}] = row.def;
  EXPECT_EQ(KeysOf(ReadFile(Path())), expected);
}

TEST_F(SettingsTest, EveryKeyTravelsThroughItsOwnMember) {
  // A distinct value per key: a member that reads one key and writes another,
  // or two keys sharing a member, shows up as a difference.
  KeyMap stored;
  std::map<std::string, std::string> bySection;
  int n = 0;
  for (const KeyRow& row : AllGroupKeys()) {
    ++n;
    const std::string value = row.type == 'I' ? std::to_string(-7000 + n) : "v" + std::to_string(n);
    stored[{row.section, row.key}] = value;
    bySection[row.section] += std::string(row.key) + "=" + value + "\n";
  }
  std::string text;
  for (const auto& [section, lines] : bySection) text += "[" + section + "]\n" + lines;
  const std::string inPath = m_Dir.File("in.ini");
  WriteFile(inPath, text);

  const CIniFile in(inPath);
  CIniFile out(Path());
  CopyAllGroups(in, out);
  EXPECT_EQ(KeysOf(ReadFile(Path())), stored);
}

TEST_F(SettingsTest, GroupsReadHandEditedFiles) {
  WriteFile(Path(),
            "[datasrc]\r\n"
            "  src = 1 \r\n"
            "SERPORT=/dev/ttyUSB0\r\n"
            "UseAuxSrc=yes\r\n"
            "CreateVsp=1 ; on\r\n");
  zelvo::CDataSrcSettings expected;
  expected.src = 1;
  expected.serPort = "/dev/ttyUSB0";
  expected.useAuxSrc = 0;
  expected.createVsp = 1;
  zelvo::CDataSrcSettings src;
  src.Load(CIniFile(Path()));
  EXPECT_EQ(src, expected);
}

TEST_F(SettingsTest, WindowPlacementRestore) {
  using P = zelvo::CWindowPlacement;
  struct Case {
    const char* name;
    std::string stored;  // the VwMap section's lines
    std::optional<P> expected;
  };
  auto placement = [](int show, int l, int t, int r, int b) {
    P p = P::Default(l, t, r, b);
    p.showCmd = show;
    return p;
  };
  P partial;
  partial.length = 44;
  partial.showCmd = 2;
  partial.normalR = 800;
  const std::string full =
      "WplLength=44\nWplFlags=0\nWplMinX=-1\nWplMinY=-1\nWplMaxX=-1\nWplMaxY=-1\n"
      "WplNormalL=10\nWplNormalT=20\nWplNormalR=300\nWplNormalB=400\n";
  const Case cases[] = {
      {"nothing stored", "", std::nullopt},
      {"length 0", "WplLength=0\nWplShowCmd=1\nWplNormalR=300\n", std::nullopt},
      {"saved maximised", full + "WplShowCmd=3\n", placement(1, 10, 20, 300, 400)},
      {"saved normal", full + "WplShowCmd=5\n", placement(5, 10, 20, 300, 400)},
      {"saved minimised", full + "WplShowCmd=2\n", placement(2, 10, 20, 300, 400)},
      {"missing keys read 0", "WplLength=44\nWplShowCmd=2\nWplNormalR=800\n", partial},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Path(), "[VwSig]\nWplLength=44\nWplNormalR=1\n[VwMap]\n" + c.stored);
    EXPECT_EQ(P::Restore(CIniFile(Path()), "VwMap"), c.expected);
  }
}

TEST_F(SettingsTest, WindowPlacementSaveWritesAllElevenKeys) {
  zelvo::CWindowPlacement p;
  p.length = 44;
  p.flags = 2;
  p.showCmd = 1;
  p.minX = -32000;
  p.minY = -32000;
  p.maxX = -1;
  p.maxY = -8;
  p.normalL = 5;
  p.normalT = 6;
  p.normalR = 700;
  p.normalB = 800;
  CIniFile ini(Path());
  ASSERT_TRUE(p.Save(ini, "VwDbg"));
  EXPECT_EQ(ReadFile(Path()),
            "[VwDbg]\nWplLength=44\nWplFlags=2\nWplShowCmd=1\nWplMinX=-32000\nWplMinY=-32000\n"
            "WplMaxX=-1\nWplMaxY=-8\nWplNormalL=5\nWplNormalT=6\nWplNormalR=700\nWplNormalB=800\n");
  EXPECT_EQ(zelvo::CWindowPlacement::Restore(ini, "vwdbg"), p);
}

TEST(MapScale, TwoDecimalsWithAPointInAnyLocale) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.3, "0.30"}, {0.25, "0.25"}, {10000.0, "10000.00"}, {1.006, "1.01"}, {2.5, "2.50"},
  };
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  const char* commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C"};
  for (const char* locale : commaLocales) {
    if (std::setlocale(LC_NUMERIC, locale) == nullptr) continue;
    SCOPED_TRACE(locale);
    for (const Case& c : cases) {
      EXPECT_EQ(zelvo::CMapViewSettings::FormatScale(c.value), c.text);
    }
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(IniPath, CommandLineOption) {
  struct Case {
    std::vector<const char*> args;  // after the program name
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{"--ini", "/a/b.ini"}, "/a/b.ini"},
      {{"--ini=/c.ini"}, "/c.ini"},
      {{"-x", "--ini", "rel.ini", "file.bin"}, "rel.ini"},
      {{"--ini", "first.ini", "--ini=second.ini"}, "second.ini"},
      {{"--ini"}, std::nullopt},
      {{"--ini="}, std::nullopt},
      {{"--ini", ""}, std::nullopt},
      {{"--inifile=x.ini"}, std::nullopt},
      {{"--", "--ini", "x.ini"}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"zelvodemo"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string trace;
    for (const char* a : c.args) trace += std::string(a) + " ";
    SCOPED_TRACE(trace);
    EXPECT_EQ(zelvo::IniPathFromArgs(static_cast<int>(argv.size()), argv.data()), c.expected);
  }
}

TEST(IniPath, OptionBeforeEnvironmentBeforeExecutable) {
  const char* old = std::getenv("ZELVODEMO_INI");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  const char* withOption[] = {"zelvodemo", "--ini", "/opt.ini"};
  const char* without[] = {"zelvodemo"};

  unsetenv("ZELVODEMO_INI");
  const std::string beside = zelvo::ResolveIniPath(1, without);
  EXPECT_EQ(beside, zelvo::ExecutableIniPath());
  EXPECT_TRUE(std::filesystem::path(beside).is_absolute()) << beside;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(std::filesystem::path(beside).parent_path(), exe.parent_path());
  EXPECT_EQ(std::filesystem::path(beside).filename(), exe.filename().string() + ".ini");

  setenv("ZELVODEMO_INI", "/env.ini", 1);
  EXPECT_EQ(zelvo::ResolveIniPath(1, without), "/env.ini");
  EXPECT_EQ(zelvo::ResolveIniPath(3, withOption), "/opt.ini");

  setenv("ZELVODEMO_INI", "", 1);
  EXPECT_EQ(zelvo::ResolveIniPath(1, without), beside);

  if (saved) {
    setenv("ZELVODEMO_INI", saved->c_str(), 1);
  } else {
    unsetenv("ZELVODEMO_INI");
  }
}

}  // namespace
