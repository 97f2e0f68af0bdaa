/*
 * Tests the log settings model, which is built from a CLogSettings and a fixed clock and exposes
 * editable fields: the log file name, the GPX and KML flags, the KML path, the message filter rows
 * with their selection, and the timing window. Accept validates these fields against a
 * RecordingPrompt and writes them under the Log section of an INI file. Each test sets fields,
 * calls Accept or a setter, and then checks the accepted flag and focus control that come back,
 * the prompt texts asked, the files on disk and the stored keys. The order matters: Accept checks
 * the log file name and the log file, stores the log keys, and only then checks the KML track, so
 * a KML failure still leaves the log keys stored.
 */
#include "output/log_settings_model.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "../fakes.h"
#include "../settings/temp_dir.h"
#include "settings/inifile.h"

namespace {

using zelvo::CLogSettings;
using zelvo::CLogSettingsModel;
using zelvo::test::ReadFile;
using zelvo::test::RecordingPrompt;
using zelvo::test::TempDir;
using zelvo::test::WriteFile;
using Control = CLogSettingsModel::Control;

// Every model gets this fixed clock, so the default window is predictable: it starts here and ends
// 3600 seconds later.
constexpr std::int64_t kNow = 1231416000;  // 2009-01-08 12:00:00 UTC

// Reports any path that stat can see, whether file or folder, so tests can tell whether Accept
// created the INI or the log file.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Each test gets a fresh temporary folder, and the INI path lies inside it. The INI file itself is
// not created until something is stored, which the empty-name test relies on.
class LogSettingsModelTest : public ::testing::Test {
 protected:
  TempDir dir;
  CIniFile ini{dir.File("test.ini")};
  RecordingPrompt prompt;
  CLogSettings settings;

  // Points both files into the temporary folder. Otherwise the default name taken from the
  // settings, "zelvocore.gps", would be created relative to the working directory.
  CLogSettingsModel Model() {
    CLogSettingsModel m(settings, kNow);
    m.fileName = dir.File("run.gps");
    m.kmlPath = dir.File("run.kml");
    return m;
  }
};

TEST_F(LogSettingsModelTest, OpeningStateComesFromTheSettings) {
  // The filter holds one character per MID from 0 to 255, and '1' marks a selected MID.
  settings.msgs = std::string(256, '0');
  settings.msgs[2] = '1';
  settings.msgs[41] = '1';
  settings.logGpx = "1";
  settings.kmlOption = 1;
  settings.kmlPath = "track.kml";
  // The model is built directly rather than through Model(), so fileName keeps its default from
  // the settings.
  CLogSettingsModel m(settings, kNow);

  EXPECT_EQ(m.fileName, "zelvocore.gps");
  EXPECT_TRUE(m.gpx);
  EXPECT_TRUE(m.kml);
  EXPECT_EQ(m.kmlPath, "track.kml");
  EXPECT_FALSE(m.timerEnabled);
  EXPECT_EQ(m.Start(), kNow);
  EXPECT_EQ(m.End(), kNow + 3600);
  EXPECT_EQ(m.DurationText(), "3600");

  // selected runs parallel to Rows(). Collecting the MIDs of the ticked rows gives back exactly
  // the '1' positions of the filter.
  ASSERT_EQ(m.selected.size(), m.Rows().size());
  std::vector<int> selectedMids;
  for (std::size_t i = 0; i < m.Rows().size(); ++i)
    if (m.selected[i]) selectedMids.push_back(m.Rows()[i].mid);
  EXPECT_EQ(selectedMids, (std::vector<int>{2, 41}));
  // Rows are "%03d  <short name>" in MID order, only MIDs the filter lists.
  EXPECT_EQ(m.Rows()[0].text.substr(0, 5), "001  ");
  // Strictly ascending MIDs also means no MID appears twice in the list.
  for (std::size_t i = 1; i < m.Rows().size(); ++i) EXPECT_LT(m.Rows()[i - 1].mid, m.Rows()[i].mid);
}

TEST_F(LogSettingsModelTest, DurationAndWindowEndsFollowEachOther) {
  CLogSettingsModel m = Model();
  // Moving an end recomputes the duration: after SetEnd(kNow+90) the duration is 90, and after
  // SetStart(kNow+30) the end stays where it was, which leaves 60.
  m.SetEnd(kNow + 90);
  EXPECT_EQ(m.DurationText(), "90");
  m.SetStart(kNow + 30);
  EXPECT_EQ(m.DurationText(), "60");

  struct Case {
    const char* typed;
    std::int64_t end;
  };
  // Typed text moves the end relative to the current start, kNow+30. "45s" counts its leading
  // digits, "" and "abc" count as zero, and "-10" puts the end 10 seconds before the start.
  for (const Case& c : {Case{"120", kNow + 30 + 120}, Case{"45s", kNow + 30 + 45},
                        Case{"", kNow + 30}, Case{"abc", kNow + 30}, Case{"-10", kNow + 20}}) {
    m.SetDurationText(c.typed);
    EXPECT_EQ(m.End(), c.end) << '"' << c.typed << '"';
  }
}

TEST_F(LogSettingsModelTest, PickersRoundTripThroughLocalTimeAcrossDaylightSaving) {
  const char* old = std::getenv("TZ");
  // Copies the old value before setenv, because the pointer getenv returned may not stay valid
  // after the environment changes.
  const std::string saved = old != nullptr ? old : "";
  // A POSIX TZ rule with a daylight-saving period, so the local offset differs between winter and
  // summer and conversions must look it up for each instant.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  // Winter, summer, and the hour after the spring change.
  for (std::int64_t t :
       {std::int64_t{1231416000}, std::int64_t{1246449600}, std::int64_t{1238288400}}) {
    const zelvo::LocalDateTime parts = CLogSettingsModel::Split(t);
    // Combine takes the date from its first argument and the clock time from its second, so
    // passing the same parts twice must give back the original instant.
    EXPECT_EQ(CLogSettingsModel::Combine(parts, parts), t) << t;
  }
  // 2009-07-01 14:00 local summer time is 12:00 UTC.
  const zelvo::LocalDateTime date{2009, 7, 1, 0, 0, 0};
  // The date part of this value, 1970-01-01, is ignored by Combine, which is why any date works
  // here.
  const zelvo::LocalDateTime time{1970, 1, 1, 14, 0, 0};
  EXPECT_EQ(CLogSettingsModel::Combine(date, time), 1246449600);
  // Restores the old TZ, or removes it, and calls tzset again so later tests see the original
  // zone.
  if (old != nullptr)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST_F(LogSettingsModelTest, EmptyNameStopsBeforeAnythingIsWritten) {
  CLogSettingsModel m = Model();
  m.fileName.clear();
  // The empty name is caught before any file access. Focus goes back to the name field, only one
  // message is shown, and the INI file is never created.
  const auto out = m.Accept(prompt, &ini);
  EXPECT_FALSE(out.accepted);
  EXPECT_EQ(out.focus, Control::FileName);
  EXPECT_EQ(prompt.texts, (std::vector<std::string>{CLogSettingsModel::kNeedFileName}));
  EXPECT_FALSE(Exists(ini.Path()));
}

TEST_F(LogSettingsModelTest, ExistingLogIsOverwrittenKeptOrReselected) {
  struct Case {
    const char* name;
    int answer;  // Yes/No/Cancel stand for Overwrite/Append/Reselect
    bool accepted;
    std::string content;
  };
  for (const Case& c : {Case{"overwrite", RecordingPrompt::kIdYes, true, ""},
                        Case{"append", RecordingPrompt::kIdNo, true, "old lines\n"},
                        Case{"reselect", RecordingPrompt::kIdCancel, false, "old lines\n"}}) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, INI and prompt, so a file left by one case cannot change the
    // next one.
    TempDir d;
    CIniFile file(d.File("test.ini"));
    RecordingPrompt p;
    // The single queued answer is used by the one file-exists question that Accept asks.
    p.answers = {c.answer};
    CLogSettingsModel m(settings, kNow);
    m.fileName = d.File("run.gps");
    WriteFile(m.fileName, "old lines\n");

    const auto out = m.Accept(p, &file);
    EXPECT_EQ(out.accepted, c.accepted);
    EXPECT_EQ(p.texts, (std::vector<std::string>{CLogSettingsModel::kFileExists}));
    // Yes empties the existing log, while No and Cancel leave its old line untouched. Only Cancel
    // rejects.
    EXPECT_EQ(ReadFile(m.fileName), c.content);
    // Nothing is stored when the user goes back to choose another file.
    EXPECT_EQ(file.Lookup("Log", "File").has_value(), c.accepted);
  }
}

TEST_F(LogSettingsModelTest, MissingLogIsCreatedOrReported) {
  CLogSettingsModel m = Model();
  // A log that does not exist yet is created without asking anything.
  EXPECT_TRUE(m.Accept(prompt, &ini).accepted);
  EXPECT_TRUE(Exists(m.fileName));
  EXPECT_TRUE(prompt.texts.empty());

  // A fresh prompt, so its texts hold only what the second call asked.
  RecordingPrompt p2;
  // The folder does not exist, so the file cannot be created and Accept returns focus to the name
  // field.
  m.fileName = dir.File("no-such-folder/run.gps");
  const auto out = m.Accept(p2, &ini);
  EXPECT_FALSE(out.accepted);
  EXPECT_EQ(out.focus, Control::FileName);
  EXPECT_EQ(p2.texts, (std::vector<std::string>{CLogSettingsModel::kCannotCreate}));
}

TEST_F(LogSettingsModelTest, FilterIsStoredAtTheRowsMidsOnly) {
  // A character at a MID the list does not show survives; listed MIDs take
  // the selection.
  settings.msgs = std::string(256, '1');
  CLogSettingsModel m = Model();
  m.SelectAll(false);
  m.selected[0] = true;  // MID of the first row
  m.gpx = true;
  ASSERT_TRUE(m.Accept(prompt, &ini).accepted);

  const std::string msgs = ini.GetString("Log", "Msgs", "");
  ASSERT_EQ(msgs.size(), 256u);
  std::vector<bool> listed(256, false);
  for (const auto& row : m.Rows()) listed[static_cast<std::size_t>(row.mid)] = true;
  for (int mid = 0; mid < 256; ++mid) {
    // An unlisted MID keeps its '1', and a listed MID becomes '1' only if it belongs to the one
    // ticked row. For example, with 256 positions every unlisted one stays '1' while all listed
    // ones but the first row's MID turn to '0'.
    const char want = !listed[mid] ? '1' : (mid == m.Rows()[0].mid ? '1' : '0');
    EXPECT_EQ(msgs[mid], want) << "MID " << mid;
  }
  EXPECT_EQ(ini.GetString("Log", "File", ""), m.fileName);
  EXPECT_EQ(ini.GetString("Log", "LogGPX", ""), "1");
  // Result() gives back the same filter string that was written to the INI.
  EXPECT_EQ(m.Result().msgs, msgs);
}

TEST_F(LogSettingsModelTest, KmlChecksComeAfterTheLogIsStored) {
  struct Case {
    const char* name;
    bool kmlExists;
    std::string kmlPath;  // relative to the folder; empty = none given
    std::vector<int> answers;
    bool accepted;
    std::vector<std::string> texts;
  };
  // No path asks for a file. An existing track asks whether to overwrite it, where No keeps it and
  // rejects. A missing folder reports that the track cannot be created.
  const std::vector<Case> cases = {
      {"no path", false, "", {}, false, {CLogSettingsModel::kNeedKmlFile}},
      {"exists, keep it",
       true,
       "t.kml",
       {RecordingPrompt::kIdNo},
       false,
       {CLogSettingsModel::kKmlExists}},
      {"exists, overwrite",
       true,
       "t.kml",
       {RecordingPrompt::kIdYes},
       true,
       {CLogSettingsModel::kKmlExists}},
      {"created", false, "t.kml", {}, true, {}},
      {"bad folder", false, "missing/t.kml", {}, false, {CLogSettingsModel::kKmlCannotCreate}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    CIniFile file(d.File("test.ini"));
    RecordingPrompt p;
    p.answers.assign(c.answers.begin(), c.answers.end());
    CLogSettingsModel m(settings, kNow);
    m.fileName = d.File("run.gps");
    m.kml = true;
    // An empty case path stays empty instead of becoming the folder path, so the no-path check can
    // fire.
    m.kmlPath = c.kmlPath.empty() ? "" : d.File(c.kmlPath);
    if (c.kmlExists) WriteFile(m.kmlPath, "<kml/>");

    const auto out = m.Accept(p, &file);
    EXPECT_EQ(out.accepted, c.accepted);
    // Focus is None when the settings are accepted, and on the KML path field for every KML
    // failure.
    EXPECT_EQ(out.focus, c.accepted ? Control::None : Control::KmlPath);
    EXPECT_EQ(p.texts, c.texts);
    // The log part is stored before the track is checked.
    EXPECT_EQ(file.GetString("Log", "File", ""), m.fileName);
    // KmlOption is written only after the track passes its checks, even though the Log/File key is
    // already stored by then.
    EXPECT_EQ(file.Lookup("Log", "KmlOption").has_value(), c.accepted);
    if (c.accepted) {
      // An accepted track file ends up empty, whether it was newly created or an existing one was
      // overwritten.
      EXPECT_EQ(ReadFile(m.kmlPath), "");
      EXPECT_EQ(file.GetInt("Log", "KmlOption", 0), 1);
      EXPECT_EQ(file.GetString("Log", "KmlPath", ""), m.kmlPath);
    } else if (c.kmlExists) {
      // A track the user chose to keep still holds its old content.
      EXPECT_EQ(ReadFile(m.kmlPath), "<kml/>");
    }
  }
}

TEST_F(LogSettingsModelTest, UntickedKmlStoresThePathWithoutTouchingIt) {
  CLogSettingsModel m = Model();
  m.kml = false;
  // The folder is missing on purpose: with KML unticked, the path must be stored as typed, without
  // any check or prompt.
  m.kmlPath = dir.File("missing/t.kml");
  ASSERT_TRUE(m.Accept(prompt, &ini).accepted);
  EXPECT_TRUE(prompt.texts.empty());
  // The default of 7 makes sure that a missing key cannot read back as 0.
  EXPECT_EQ(ini.GetInt("Log", "KmlOption", 7), 0);
  EXPECT_EQ(ini.GetString("Log", "KmlPath", ""), m.kmlPath);
}

}  // namespace
