// The target software: which family of receiver software the program talks
// to. The number T (1..14; -1 undetermined, 0 detection under way) enables
// and hides commands and shapes the menus; with auto-detection on it follows
// the receiver's software-version text and its dead-reckoning messages.
//
// Detection: every open of a live source asks the receiver for its version
// (the poll goes out with the first binary message). A family once detected
// stays until a different version text arrives, across closes and reopens of
// the source, so that the receiver's commands stay available while the reply
// to the new poll is on its way.
#pragma once

#include <array>
#include <string>

class CIniFile;

namespace zelvo {

struct TargetSwRow {
  int number;
  const char* label;  // as the Select Target Software dialog shows it
  bool shown;
};
extern const std::array<TargetSwRow, 14> kTargetSwRows;

class CTargetSoftware {
 public:
  static constexpr int kUndetermined = -1;
  static constexpr int kDetecting = 0;
  static constexpr int kDefaultNumber = 8;
  // The family a receiver that sends dead-reckoning messages is taken for
  // when its version text names none of the dead-reckoning families.
  static constexpr int kDrNumber = 4;

  int Number() const { return m_Number; }
  // A choice made by hand (the dialog). A detected family other than the
  // chosen one is forgotten.
  void SetNumber(int number);
  bool AutoDetect() const { return m_AutoDetect; }
  void SetAutoDetect(bool on) { m_AutoDetect = on; }
  // The last software-version text, "Unknown" until one arrives.
  const std::string& Text() const { return m_Text; }

  // SWSelection: the stored auto-detect flag and number. While auto-detection
  // is on and a family has been detected, the detected family stays.
  void Reload(const CIniFile& ini);
  bool Store(CIniFile& ini) const;

  // A source has opened. For a live one (serial or TCP) with auto-detection
  // on, a detected family stays and a new version poll is asked for; without
  // one the family is undetermined until the reply.
  void OnSourceOpened(bool live);
  // The first binary message after an open: true when the version poll is
  // to be sent now (the number becomes kDetecting when it was undetermined).
  bool StartDetection();
  // A version reply: keeps the text and, with auto-detection on, sets the
  // number from it. Returns true when the number changed.
  bool SetFromVersion(const char* text);
  // A dead-reckoning message (MID 48 or 172) arrived: with auto-detection
  // on, a family outside the dead-reckoning ones becomes kDrNumber. Returns
  // true when the number changed.
  bool OnDeadReckoningMessage();

  // Whether the number came from the receiver, and which.
  bool HasDetection() const { return m_Detected > 0; }
  int DetectedNumber() const { return m_Detected; }
  // What the status bar says after a detection, empty before one.
  std::string DetectionMessage() const;

  // The family a version text names (first match in a fixed order; 8 when
  // nothing matches).
  static int Detect(const std::string& text);
  // The dialog label of a family, empty for a number outside 1..14.
  static const char* Label(int t);

  // The groups the menus and commands test.
  static bool IsDrFamily(int t) { return t == 4 || t == 7 || t == 10; }
  static bool IsEeFamily(int t) { return t == 1 || t == 9 || t == 10 || t == 12; }
  static bool IsApmFamily(int t) { return t == 6 || t == 12; }
  static bool IsBluetooth(int t) { return t == 13; }
  static bool IsAgc(int t) { return t == 14; }
  static bool IsKc2x(int t) { return t == 11; }

 private:
  int m_Number = kUndetermined;
  bool m_AutoDetect = true;
  std::string m_Text = "Unknown";

  int m_Detected = 0;              // the detected family, 0 for none
  std::string m_DetectedText;      // the version text it came from, empty for none
  bool m_DrSeen = false;           // dead-reckoning messages since that text
  bool m_DrSeenSinceOpen = false;  // dead-reckoning messages since the source opened
  bool m_FromDrMessages = false;   // the family came from those messages
  bool m_PollWanted = false;       // a live source opened, the poll not sent yet
};

}  // namespace zelvo
