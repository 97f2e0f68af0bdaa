// The target software: which family of receiver software the program talks
// to. The number T (1..14; -1 undetermined, 0 detection under way) enables
// and hides commands and shapes the menus; with auto-detection on it follows
// the receiver's software-version text.
#pragma once

#include <array>
#include <string>

class CIniFile;

namespace zelvo::gui {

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

  int Number() const { return m_Number; }
  void SetNumber(int number) { m_Number = number; }
  bool AutoDetect() const { return m_AutoDetect; }
  void SetAutoDetect(bool on) { m_AutoDetect = on; }
  // The last software-version text, "Unknown" until one arrives.
  const std::string& Text() const { return m_Text; }

  // SWSelection: the stored number and the auto-detect flag.
  void Reload(const CIniFile& ini);
  bool Store(CIniFile& ini) const;

  // A version reply: keeps the text and, with auto-detection on, sets the
  // number from it. Returns true when the number changed.
  bool SetFromVersion(const char* text);

  // The family a version text names (first match in a fixed order; 8 when
  // nothing matches).
  static int Detect(const std::string& text);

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
};

}  // namespace zelvo::gui
