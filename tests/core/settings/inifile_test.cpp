#include "settings/inifile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"

namespace {

using zelvo::test::ReadFile;
using zelvo::test::TempDir;
using zelvo::test::WriteFile;

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_Dir.Ok()); }
  std::string Path() const { return m_Dir.File("settings.ini"); }

  TempDir m_Dir;
};

TEST_F(IniFileTest, LookupFollowsProfileRules) {
  WriteFile(Path(),
            "\xEF\xBB\xBF; written by hand\n"
            "[Main]\n"
            "Note=DO NOT EDIT BELOW!\n"
            "  Version =  3.88  \n"
            "[ dataSRC ]\r\n"
            "SerPort=COM3\r\n"
            "serport=COM9\r\n"
            "Path = a=b=c\r\n"
            "Quoted=\"x y\"\r\n"
            "Empty=\r\n"
            "NoEquals\r\n"
            "\tTabbed\t=\tv\t\r\n"
            "[Other]\n"
            "SerPort=COM5\n"
            "[DataSrc]\n"
            "Extra=second section\n");
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"Main", "Version", "3.88"},               // blanks around name and value
      {"MAIN", "note", "DO NOT EDIT BELOW!"},    // case-insensitive names
      {"datasrc", "SERPORT", "COM3"},            // first of two spellings wins
      {"DataSrc", "Path", "a=b=c"},              // value runs to the end of the line
      {"DataSrc", "Quoted", "\"x y\""},          // no unquoting
      {"DataSrc", "Empty", ""},                  // present but empty
      {"DataSrc", "NoEquals", std::nullopt},     // not a key line
      {"DataSrc", "Tabbed", "v"},                // tabs are blanks, CR is no part of it
      {"DataSrc", "Extra", "second section"},    // a repeated section still counts
      {"Other", "SerPort", "COM5"},              // same key, other section
      {"Other", "Extra", std::nullopt},          // no leaking between sections
      {"Main", "SerPort", std::nullopt},         //
      {"Missing", "Key", std::nullopt},          //
      {"; written by hand", "x", std::nullopt},  //
  };
  const CIniFile ini(Path());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(ini.Lookup(c.section, c.key), c.expected);
    EXPECT_EQ(ini.GetString(c.section, c.key, "dflt"), c.expected.value_or("dflt"));
  }
}

TEST_F(IniFileTest, IntegersReadLikeAtoi) {
  struct Case {
    const char* text;  // nullptr: key absent
    int def;
    int expected;
  };
  const Case cases[] = {
      {"42", 7, 42},
      {"  -17  ", 7, -17},
      {"+5", 7, 5},
      {"12abc", 7, 12},
      {"abc", 7, 0},
      {"0x1F", 7, 0},
      {"- 5", 7, 0},
      {"3.9", 7, 3},
      {"", 7, 7},       // present but empty: the default
      {nullptr, 7, 7},  // absent: the default
      {nullptr, -100, -100},
      {"2147483647", 7, INT_MAX},
      {"99999999999999999999", 7, INT_MAX},
      {"-2147483648", 7, INT_MIN},
      {"-99999999999999999999", 7, INT_MIN},
  };
  std::string text = "[N]\n";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    if (cases[i].text != nullptr) text += "K" + std::to_string(i) + "=" + cases[i].text + "\n";
  }
  WriteFile(Path(), text);
  const CIniFile ini(Path());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].text != nullptr ? cases[i].text : "(absent)");
    EXPECT_EQ(ini.GetInt("n", "k" + std::to_string(i), cases[i].def), cases[i].expected);
  }
}

TEST_F(IniFileTest, MissingFileGivesDefaultsAndIsCreatedByTheFirstWrite) {
  CIniFile ini(Path());
  EXPECT_EQ(ini.Lookup("Main", "Version"), std::nullopt);
  EXPECT_EQ(ini.GetString("Main", "Version", "x"), "x");
  EXPECT_EQ(ini.GetInt("Main", "Count", -3), -3);
  EXPECT_TRUE(ini.DeleteKey("Main", "Version"));
  EXPECT_TRUE(ini.DeleteSection("Main"));
  EXPECT_FALSE(std::filesystem::exists(Path())) << "deleting nothing must not create the file";

  ASSERT_TRUE(ini.WriteInt("Main", "Count", -3));
  EXPECT_EQ(ReadFile(Path()), "[Main]\nCount=-3\n");
}

TEST_F(IniFileTest, WritesChangeOnlyTheirOwnLine) {
  WriteFile(Path(),
            "; ZelvoDemo settings\n"
            "[Main]\n"
            "Note=DO NOT EDIT BELOW!\n"
            "  version = 3.87   ; old\n"
            "\n"
            "[DataSrc]\n"
            "SerPort=COM1\n"
            "; the auxiliary port follows\n"
            "\n"
            "[Log]\n"
            "File=a.gps\n");
  CIniFile ini(Path());
  ASSERT_TRUE(ini.WriteString("MAIN", "VERSION", "3.88"));
  ASSERT_TRUE(ini.WriteString("datasrc", "AuxSerPort", "COM2"));
  ASSERT_TRUE(ini.WriteInt("VwMap", "Ring0", 10));
  ASSERT_TRUE(ini.WriteString("Log", "File", "b c.gps"));
  EXPECT_EQ(ReadFile(Path()),
            "; ZelvoDemo settings\n"
            "[Main]\n"
            "Note=DO NOT EDIT BELOW!\n"
            "version=3.88\n"
            "\n"
            "[DataSrc]\n"
            "SerPort=COM1\n"
            "; the auxiliary port follows\n"
            "AuxSerPort=COM2\n"
            "\n"
            "[Log]\n"
            "File=b c.gps\n"
            "\n"
            "[VwMap]\n"
            "Ring0=10\n");
}

TEST_F(IniFileTest, NewLinesFollowTheFileLayout) {
  struct Case {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
  };
  const Case cases[] = {
      {"empty file", "", "Main", "A", "1", "[Main]\nA=1\n"},
      {"CRLF, no final line break", "[Main]\r\nA=1", "Main", "B", "2", "[Main]\r\nA=1\r\nB=2\r\n"},
      {"CRLF, new section", "[Main]\r\nA=1\r\n", "X", "K", "v",
       "[Main]\r\nA=1\r\n\r\n[X]\r\nK=v\r\n"},
      {"no final line break, new section", "[Main]\nA=1", "X", "K", "v",
       "[Main]\nA=1\n\n[X]\nK=v\n"},
      {"blank lines after header stay after the key", "[Main]\n\n\n", "Main", "A", "1",
       "[Main]\nA=1\n\n\n"},
      {"repeated section: key updated where it is", "[A]\nk=1\n[a]\nz=3\n", "A", "Z", "9",
       "[A]\nk=1\n[a]\nz=9\n"},
      {"repeated section: new key into the first", "[A]\nk=1\n[a]\nz=3\n", "a", "n", "1",
       "[A]\nk=1\nn=1\n[a]\nz=3\n"},
      {"byte-order mark kept", "\xEF\xBB\xBF[Main]\nA=1\n", "Main", "A", "2",
       "\xEF\xBB\xBF[Main]\nA=2\n"},
      {"value with blanks and '='", "[M]\n", "M", "K", "a = b", "[M]\nK=a = b\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Path(), c.before);
    CIniFile ini(Path());
    ASSERT_TRUE(ini.WriteString(c.section, c.key, c.value));
    EXPECT_EQ(ReadFile(Path()), c.after);
    EXPECT_EQ(ini.Lookup(c.section, c.key), c.value);
  }
}

TEST_F(IniFileTest, RefusesNamesAndValuesThatWouldBreakTheFile) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"Main", "Key", "two\nlines"},
      {"Main", "Key", "cr\rhere"},
      {"Main", "A=B", "v"},
      {"Ma]in", "Key", "v"},
      {"Main", "[Other]", "v"},
      {"", "Key", "v"},
      {"Main", "", "v"},
      {"Main", "   ", "v"},
      {"Main\n[X", "Key", "v"},
  };
  const std::string original = "[Main]\nKey=old\n";
  WriteFile(Path(), original);
  CIniFile ini(Path());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key + "=" + c.value);
    EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value));
    const CIniEntry batch[] = {{"Main", "Key", "new"}, {c.section, c.key, c.value}};
    EXPECT_FALSE(ini.Write(batch)) << "a batch is written whole or not at all";
    EXPECT_EQ(ReadFile(Path()), original);
  }
}

TEST_F(IniFileTest, DeletesRemoveEveryMatchingLine) {
  WriteFile(Path(), "[A]\nk=1\nK=2\nj=3\n[B]\nk=4\n; note\n[a]\nk=5\n");
  CIniFile ini(Path());
  ASSERT_TRUE(ini.DeleteKey("a", "K"));
  EXPECT_EQ(ReadFile(Path()), "[A]\nj=3\n[B]\nk=4\n; note\n[a]\n");
  ASSERT_TRUE(ini.DeleteSection("A"));
  EXPECT_EQ(ReadFile(Path()), "[B]\nk=4\n; note\n");
}

TEST_F(IniFileTest, SeparateObjectsOnOnePathKeepEachOthersKeys) {
  CIniFile a(Path());
  CIniFile b(Path());
  ASSERT_TRUE(a.WriteString("S", "A", "1"));
  ASSERT_TRUE(b.WriteString("S", "B", "2"));
  ASSERT_TRUE(a.WriteString("S", "A", "3"));
  EXPECT_EQ(b.GetString("S", "A", ""), "3");
  EXPECT_EQ(a.GetString("S", "B", ""), "2");
}

// Writers that run at the same time, each with its own object: every key of
// every writer must be in the file at the end.
TEST_F(IniFileTest, ConcurrentWritersLoseNothing) {
  constexpr int kWriters = 4;
  constexpr int kKeys = 25;
  auto writeKeys = [this](int writer) {
    CIniFile ini(Path());
    bool ok = true;
    for (int k = 0; k < kKeys; ++k) {
      ok = ini.WriteInt("W" + std::to_string(writer), "K" + std::to_string(k), writer * 1000 + k) &&
           ok;
    }
    return ok;
  };
  auto expectAllKeys = [this](int writers) {
    const CIniFile ini(Path());
    for (int w = 0; w < writers; ++w) {
      for (int k = 0; k < kKeys; ++k) {
        EXPECT_EQ(ini.GetInt("W" + std::to_string(w), "K" + std::to_string(k), -1), w * 1000 + k)
            << "writer " << w << " key " << k;
      }
    }
  };

  {  // threads of one process
    std::vector<std::thread> threads;
    bool ok[kWriters] = {};
    for (int w = 0; w < kWriters; ++w) threads.emplace_back([&, w] { ok[w] = writeKeys(w); });
    for (auto& t : threads) t.join();
    for (bool b : ok) EXPECT_TRUE(b);
    expectAllKeys(kWriters);
  }

  {  // separate processes
    std::remove(Path().c_str());
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) _exit(writeKeys(w) ? 0 : 1);
      children.push_back(pid);
    }
    for (pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    expectAllKeys(kWriters);
  }
  EXPECT_EQ(m_Dir.Names(), std::vector<std::string>{"settings.ini"}) << "no temporary file left";
}

// A write that cannot be completed (here: the file-size limit, which stops
// writes the way a full disk does, also for root) leaves the old file whole.
TEST_F(IniFileTest, FailedWriteLeavesTheFileIntact) {
  const std::string original = "[Main]\nNote=DO NOT EDIT BELOW!\nVersion=3.88\n";
  WriteFile(Path(), original);
  CIniFile ini(Path());

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 256;
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = ini.WriteString("Main", "Big", std::string(1000, 'x'));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(written);
  EXPECT_EQ(ReadFile(Path()), original);
  EXPECT_EQ(m_Dir.Names(), std::vector<std::string>{"settings.ini"}) << "no temporary file left";
  EXPECT_TRUE(ini.WriteString("Main", "Big", "small now"));
}

TEST_F(IniFileTest, ReadOnlyFolderRefusesWritesAndKeepsTheFile) {
  const std::string original = "[Main]\nVersion=3.88\n";
  WriteFile(Path(), original);
  ASSERT_EQ(chmod(m_Dir.Path().c_str(), 0555), 0);
  const std::string probe = m_Dir.File("probe");
  if (FILE* f = std::fopen(probe.c_str(), "w")) {
    std::fclose(f);
    std::remove(probe.c_str());
    chmod(m_Dir.Path().c_str(), 0755);
    GTEST_SKIP() << "folder permissions do not stop this user (root)";
  }
  CIniFile ini(Path());
  EXPECT_FALSE(ini.WriteString("Main", "Note", "DO NOT EDIT BELOW!"));
  chmod(m_Dir.Path().c_str(), 0755);
  EXPECT_EQ(ReadFile(Path()), original);
}

TEST_F(IniFileTest, ReplacementKeepsPermissionsAndSymbolicLinks) {
  const std::string real = m_Dir.File("real.ini");
  const std::string link = m_Dir.File("link.ini");
  WriteFile(real, "[Main]\nA=1\n");
  ASSERT_EQ(chmod(real.c_str(), 0640), 0);
  ASSERT_EQ(symlink("real.ini", link.c_str()), 0);

  CIniFile ini(link);
  ASSERT_TRUE(ini.WriteString("Main", "B", "2"));

  struct stat st {};
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link must not be replaced by a plain file";
  EXPECT_EQ(ReadFile(real), "[Main]\nA=1\nB=2\n");
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

}  // namespace
