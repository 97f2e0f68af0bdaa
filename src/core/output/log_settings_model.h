// CLogSettingsModel: what the Log File Settings dialog decides, without the
// dialog. It holds the dialog's state (file name, message filter rows, the
// timed window, the KML track), keeps the duration and the end of the window
// in step, and runs the checks of OK in their fixed order: it creates,
// truncates or keeps the files, asks its questions through IPrompt and stores
// the Log section.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

class CIniFile;
class IPrompt;

namespace zelvo {

// One row of "Messages Available for Logging:": "%03d  %s" with the MID and
// its log-filter short name.
struct LogFilterRow {
  int mid = 0;
  std::string text;
};

// The rows of every MID that the log filter lists, in MID order.
const std::vector<LogFilterRow>& LogFilterRows();

// A moment split into the fields the date and time pickers show, in local
// time.
struct LocalDateTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

class CLogSettingsModel {
 public:
  // Where the dialog puts the focus after a failed OK.
  enum class Control { None, FileName, KmlPath };
  struct Outcome {
    bool accepted = false;  // the dialog closes with OK
    Control focus = Control::None;
  };

  static constexpr int kDefaultDurationSeconds = 3600;

  static constexpr char kNeedFileName[] = "A filename is required for output to a Log File.";
  static constexpr char kFileExists[] =
      "This file currently exists.  Do you wish to overwrite it, append to it, or select another "
      "file?";
  static constexpr char kCannotCreate[] =
      "Log File can not be created as specified.  Check if path is correct.";
  static constexpr char kNeedKmlFile[] = "Please specify a KML file.";
  static constexpr char kKmlExists[] = "KML file already exists. Do you want to overwrite it?";
  static constexpr char kKmlCannotOverwrite[] = "KML file cannot be overwritten.";
  static constexpr char kKmlCannotCreate[] =
      "KML file cannot be created as specified. Please check if path is correct.";
  // Buttons of the question about an existing log file, in order.
  static constexpr const char* kExistsButtons[3] = {"Overwrite", "Append", "Reselect"};

  // The opening state: the stored settings, the window from now to now plus
  // an hour, the timer off.
  CLogSettingsModel(const CLogSettings& settings, std::int64_t now);

  // The message list: one flag per row of LogFilterRows().
  const std::vector<LogFilterRow>& Rows() const { return LogFilterRows(); }
  std::vector<bool> selected;
  void SelectAll(bool on) { selected.assign(selected.size(), on); }

  std::string fileName;
  bool gpx = false;  // the hidden GPX box: the hex-dump format
  bool kml = false;
  std::string kmlPath;
  bool timerEnabled = false;

  // The timed window in seconds since 1970. Moving either end recomputes the
  // duration; typing a duration moves the end.
  std::int64_t Start() const { return m_Start; }
  std::int64_t End() const { return m_End; }
  void SetStart(std::int64_t start) { m_Start = start; }
  void SetEnd(std::int64_t end) { m_End = end; }
  std::int64_t Duration() const { return m_End - m_Start; }
  std::string DurationText() const { return std::to_string(Duration()); }
  // A decimal integer the way atoi reads it ("90s" is 90, "x" is 0).
  void SetDurationText(std::string_view text);

  // Local-time conversions for the pickers. Combine takes the date fields of
  // one value and the time fields of the other and lets the C library choose
  // daylight-saving time.
  static LocalDateTime Split(std::int64_t seconds);
  static std::int64_t Combine(const LocalDateTime& date, const LocalDateTime& time);

  // OK. Runs the checks in order, stopping at the first one that keeps the
  // dialog open; writes the Log section to ini (when given) as it goes.
  Outcome Accept(IPrompt& prompt, CIniFile* ini);

  // The settings after Accept (also before: the opening state).
  const CLogSettings& Result() const { return m_Result; }

 private:
  CLogSettings m_Result;
  std::int64_t m_Start = 0;
  std::int64_t m_End = 0;
};

}  // namespace zelvo
