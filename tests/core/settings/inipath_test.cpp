// Where the settings file and the output files go: a portable copy keeps its
// settings beside itself, an installed program uses the user's XDG folders,
// and --ini / ZELVODEMO_INI always win.
#include "settings/inipath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

using zelvo::IniLocation;
using zelvo::IniOrigin;
using zelvo::test::TempDir;

// Sets or clears environment variables for one scope and puts the old values
// back.
class EnvScope {
 public:
  void Set(const char* name, const char* value) {
    Remember(name);
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvScope() {
    for (auto it = m_Saved.rbegin(); it != m_Saved.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

 private:
  void Remember(const char* name) {
    const char* old = std::getenv(name);
    m_Saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> m_Saved;
};

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

TEST(IniLocation, ChoosesOptionEnvironmentProgramFolderThenUserFolder) {
  TempDir tmp;
  ASSERT_TRUE(tmp.Ok());
  const std::string home = tmp.File("home");
  const std::string xdg = tmp.File("xdg-config");
  ASSERT_TRUE(zelvo::MakeUserFolder(home));
  const std::string portable = tmp.File("zelvodemo.ini");  // a folder we may write
  const std::string missing = tmp.File("no-such-folder/zelvodemo.ini");

  struct Case {
    const char* name;
    std::vector<const char*> args;
    const char* envIni;
    const char* xdgConfigHome;
    std::string besideIni;
    IniLocation expected;
  };
  const Case cases[] = {
      {"portable copy", {}, nullptr, xdg.c_str(), portable, {portable, IniOrigin::BesideProgram}},
      {"installed, XDG_CONFIG_HOME set",
       {},
       nullptr,
       xdg.c_str(),
       "/usr/bin/zelvodemo.ini",
       {xdg + "/zelvodemo/ZelvoDemo.ini", IniOrigin::UserConfig}},
      {"folder that cannot be written",
       {},
       nullptr,
       xdg.c_str(),
       missing,
       {xdg + "/zelvodemo/ZelvoDemo.ini", IniOrigin::UserConfig}},
      {"installed, XDG_CONFIG_HOME unset",
       {},
       nullptr,
       nullptr,
       "/usr/bin/zelvodemo.ini",
       {home + "/.config/zelvodemo/ZelvoDemo.ini", IniOrigin::UserConfig}},
      {"relative XDG_CONFIG_HOME is ignored",
       {},
       nullptr,
       "relative/config",
       "/usr/local/bin/zelvodemo.ini",
       {home + "/.config/zelvodemo/ZelvoDemo.ini", IniOrigin::UserConfig}},
      {"environment before the folders",
       {},
       "/env/z.ini",
       xdg.c_str(),
       "/usr/bin/zelvodemo.ini",
       {"/env/z.ini", IniOrigin::Environment}},
      {"option before the environment",
       {"--ini", "/opt/z.ini"},
       "/env/z.ini",
       xdg.c_str(),
       "/usr/bin/zelvodemo.ini",
       {"/opt/z.ini", IniOrigin::Option}},
      {"empty environment value does not count",
       {},
       "",
       xdg.c_str(),
       portable,
       {portable, IniOrigin::BesideProgram}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnvScope env;
    env.Set("HOME", home.c_str());
    env.Set("XDG_CONFIG_HOME", c.xdgConfigHome);
    env.Set(zelvo::kIniPathEnv, c.envIni);
    std::vector<const char*> argv = {"zelvodemo"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const IniLocation got =
        zelvo::ResolveIniLocation(static_cast<int>(argv.size()), argv.data(), c.besideIni);
    EXPECT_EQ(got.path, c.expected.path);
    EXPECT_EQ(got.origin, c.expected.origin);
    if (got.origin == IniOrigin::UserConfig) {
      // The folder is there for the file to be written, and private.
      const std::string folder = got.path.substr(0, got.path.rfind('/'));
      EXPECT_EQ(ModeOf(folder), 0700u) << folder;
    }
  }
}

TEST(IniLocation, ReadOnlyProgramFolderIsNotWritten) {
  TempDir tmp;
  ASSERT_TRUE(tmp.Ok());
  const std::string bin = tmp.File("bin");
  ASSERT_TRUE(zelvo::MakeUserFolder(bin));
  EXPECT_TRUE(zelvo::ProgramFolderWritable(bin));
  // The package manager owns the system's program folders, whoever runs the
  // program; other folders below /usr are judged by their permissions.
  EXPECT_FALSE(zelvo::ProgramFolderWritable("/usr/bin"));
  EXPECT_FALSE(zelvo::ProgramFolderWritable("/usr/local/bin/"));
  EXPECT_FALSE(zelvo::ProgramFolderWritable("/bin"));
  EXPECT_EQ(zelvo::ProgramFolderWritable("/usr/share"), access("/usr/share", W_OK) == 0);
  EXPECT_TRUE(zelvo::ProgramFolderWritable(tmp.Path()));
  if (geteuid() != 0) {  // root may write anything
    ASSERT_EQ(chmod(bin.c_str(), 0555), 0);
    EXPECT_FALSE(zelvo::ProgramFolderWritable(bin));
  }
}

TEST(IniLocation, NoUserFolderFallsBackToTheProgramFolder) {
  // A user folder that cannot be made (its parent is a file): the program
  // keeps the path beside itself and its start-up warning tells the user.
  TempDir tmp;
  ASSERT_TRUE(tmp.Ok());
  zelvo::test::WriteFile(tmp.File("file"), "x");
  EnvScope env;
  env.Set("XDG_CONFIG_HOME", tmp.File("file").c_str());
  env.Set(zelvo::kIniPathEnv, nullptr);
  const char* argv[] = {"zelvodemo"};
  const IniLocation got = zelvo::ResolveIniLocation(1, argv, "/usr/bin/zelvodemo.ini");
  EXPECT_EQ(got.path, "/usr/bin/zelvodemo.ini");
  EXPECT_EQ(got.origin, IniOrigin::BesideProgram);
}

TEST(OutputFolder, UserDataFolderOnlyWhenTheProgramFolderIsNotWritable) {
  TempDir tmp;
  ASSERT_TRUE(tmp.Ok());
  EnvScope env;
  env.Set("HOME", tmp.Path().c_str());
  env.Set("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(zelvo::OutputFolder(tmp.File("zelvodemo.ini")), "");
  EXPECT_EQ(zelvo::OutputFolder("/usr/bin/zelvodemo.ini"), tmp.Path() + "/.local/share/zelvodemo");
  env.Set("XDG_DATA_HOME", tmp.File("data/").c_str());
  EXPECT_EQ(zelvo::OutputFolder("/usr/bin/zelvodemo.ini"), tmp.Path() + "/data/zelvodemo");
}

}  // namespace
