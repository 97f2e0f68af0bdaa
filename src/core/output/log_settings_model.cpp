/*
 * Holds the Log File Settings dialog's decisions without the dialog itself. It builds the
 * message-filter rows once, copies the stored settings into the model's fields, and converts
 * between seconds and local date-time fields for the pickers. It also runs the checks behind OK.
 * Accept settles the log file first and writes File, LogGPX and Msgs to the ini at once, and only
 * then checks the KML file. A KML failure therefore still leaves the log's part stored. Files are
 * created or emptied through PrepareOutput.
 */
#include "output/log_settings_model.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "messages/catalogue.h"
#include "messages/message_names.h"
#include "output/output_path.h"
#include "platform/prompt.h"
#include "settings/inifile.h"

namespace zelvo {

namespace {

constexpr char kCaption[] = "ZelvoDemo";

// Any successful stat counts as existing, including a folder or a device; MakeEmpty then decides
// what happens to it.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Creates the file empty, or empties it. A link's file is emptied, a device
// or FIFO left as it is, a folder refused.
bool MakeEmpty(const std::string& path) {
  return zelvo::PrepareOutput(path, nullptr);
}

}  // namespace

const std::vector<LogFilterRow>& LogFilterRows() {
  // Built on the first call only, since a static local is initialised once; callers hold
  // references into this vector for the rest of the run.
  static const std::vector<LogFilterRow> rows = [] {
    std::vector<LogFilterRow> r;
    for (int mid = 0; mid < 256; ++mid) {
      if (!MidInLogFilter[mid]) continue;
      // The message's one name, as the views show it.
      char text[128];
      // snprintf cuts any text beyond 127 bytes; MID 7, for example, starts the row with "007" and
      // two blanks before its name.
      std::snprintf(text, sizeof text, "%03d  %s", mid, MessageDisplayName(mid).c_str());
      r.push_back({mid, text});
    }
    return r;
  }();
  return rows;
}

CLogSettingsModel::CLogSettingsModel(const CLogSettings& settings, std::int64_t now)
    : fileName(settings.file),
      gpx(settings.logGpx == "1"),
      kml(settings.kmlOption != 0),
      kmlPath(settings.kmlPath),
      m_Result(settings),
      m_Start(now),
      m_End(now + kDefaultDurationSeconds) {
  // selected gets one flag per row. A row whose MID lies past the end of the stored Msgs string
  // reads as unselected, so an empty Msgs selects nothing.
  const auto& rows = Rows();
  selected.resize(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto mid = static_cast<std::size_t>(rows[i].mid);
    selected[i] = mid < settings.msgs.size() && settings.msgs[mid] == '1';
  }
}

void CLogSettingsModel::SetDurationText(std::string_view text) {
  // Only the end moves and the start stays, so with start S, typing "90" gives end S+90 and
  // Duration() reads back 90.
  m_End = m_Start + ini::ParseInt(text);
}

LocalDateTime CLogSettingsModel::Split(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // localtime_r uses the host's time zone; tm_year counts from 1900 and tm_mon from 0, hence the
  // offsets on the way out and back in.
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::int64_t CLogSettingsModel::Combine(const LocalDateTime& date, const LocalDateTime& time) {
  std::tm tm{};
  tm.tm_year = date.year - 1900;
  tm.tm_mon = date.month - 1;
  tm.tm_mday = date.day;
  tm.tm_hour = time.hour;
  tm.tm_min = time.minute;
  tm.tm_sec = time.second;
  // With tm_isdst at -1, mktime works out daylight-saving for that date itself. It also normalises
  // out-of-range fields, so day 32 rolls into the next month.
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

CLogSettingsModel::Outcome CLogSettingsModel::Accept(IPrompt& prompt, CIniFile* ini) {
  // The log file: required, then kept, emptied or created.
  if (fileName.empty()) {
    prompt.MessageBox(kNeedFileName, kCaption, IPrompt::kOk | IPrompt::kIconWarning);
    return {false, Control::FileName};
  }
  if (Exists(fileName)) {
    // Choose returns an index into kExistsButtons. 0 (Overwrite) empties the file and 1 (Append)
    // keeps it as it is. Any other value, from Reselect or a closed box, returns focus to the file
    // name.
    const int choice = prompt.Choose(kFileExists, kCaption, kExistsButtons, 3);
    if (choice == 0) {
      if (!MakeEmpty(fileName)) {
        prompt.MessageBox(kCannotCreate, kCaption, IPrompt::kOk | IPrompt::kIconWarning);
        return {false, Control::FileName};
      }
    } else if (choice != 1) {
      return {false, Control::FileName};  // Reselect, or the box was closed
    }
  } else if (!MakeEmpty(fileName)) {
    prompt.MessageBox(kCannotCreate, kCaption, IPrompt::kOk | IPrompt::kIconWarning);
    return {false, Control::FileName};
  }

  m_Result.file = fileName;
  // logGpx becomes exactly one character, "1" when the hex-dump box is ticked.
  m_Result.logGpx.assign(1, gpx ? '1' : '0');
  // resize pads with '0' up to kMidCount and keeps the existing characters, so MIDs without a row
  // keep the flag they had.
  m_Result.msgs.resize(CLogSettings::kMidCount, '0');
  const auto& rows = Rows();
  for (std::size_t i = 0; i < rows.size(); ++i)
    m_Result.msgs[static_cast<std::size_t>(rows[i].mid)] = selected[i] ? '1' : '0';
  // Stored before the KML checks run, so this part is kept even when OK fails on the KML path
  // below.
  if (ini != nullptr) {
    const CIniEntry entries[] = {{CLogSettings::kSection, "File", m_Result.file},
                                 {CLogSettings::kSection, "LogGPX", m_Result.logGpx},
                                 {CLogSettings::kSection, "Msgs", m_Result.msgs}};
    ini->Write(entries);
  }

  // The KML track: required when ticked, then emptied or created.
  if (kml) {
    if (kmlPath.empty()) {
      prompt.MessageBox(kNeedKmlFile, kCaption, IPrompt::kOk | IPrompt::kIconWarning);
      return {false, Control::KmlPath};
    }
    if (Exists(kmlPath)) {
      // Any answer but Yes, including closing the box, sends focus back to the KML path without
      // touching the file.
      if (prompt.MessageBox(kKmlExists, kCaption, IPrompt::kYesNo | IPrompt::kIconQuestion) !=
          IPrompt::kIdYes)
        return {false, Control::KmlPath};
      if (!MakeEmpty(kmlPath)) {
        prompt.MessageBox(kKmlCannotOverwrite, kCaption, IPrompt::kOk | IPrompt::kIconWarning);
        return {false, Control::KmlPath};
      }
    } else if (!MakeEmpty(kmlPath)) {
      prompt.MessageBox(kKmlCannotCreate, kCaption, IPrompt::kOk | IPrompt::kIconWarning);
      return {false, Control::KmlPath};
    }
  }
  // Reached only after the KML checks pass or when KML is unticked, so a failed KML check never
  // stores kmlOption.
  m_Result.kmlOption = kml ? 1 : 0;
  m_Result.kmlPath = kmlPath;
  if (ini != nullptr) {
    const CIniEntry entries[] = {
        {CLogSettings::kSection, "KmlOption", std::to_string(m_Result.kmlOption)},
        {CLogSettings::kSection, "KmlPath", m_Result.kmlPath}};
    ini->Write(entries);
  }
  return {true, Control::None};
}

}  // namespace zelvo
