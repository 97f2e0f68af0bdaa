/*
 * Keeps the current target-software number and works out which family the receiver runs from its
 * version text and its dead-reckoning messages. A live open asks for a poll, StartDetection
 * releases it once, then SetFromVersion and OnDeadReckoningMessage set m_Number and m_Detected
 * together. Reload and Store move the auto-detect flag and the number to and from SWSelection.
 */
#include "settings/target_software.h"

#include "settings/inifile.h"
#include "settings/settings.h"

namespace zelvo {

const std::array<TargetSwRow, 14> kTargetSwRows = {{
    {1, "TGA 2.3 or higher", true},
    {2, "TGA 2.1 & 2.2", true},
    {3, "TGA 2.0", true},
    {4, "ZelvoDR 1.x & 2.x", true},
    {5, "ZelvoNav", true},
    {6, "ZelvoVolan", true},
    {7, "ZelvoNavDR", true},
    {8, "TGA 3.0 & 3.1", true},
    {9, "TGB3 / TGA 3.2 or higher", true},
    {10, "ZelvoSense / ZelvoNavIIIDR2", true},
    {11, "2.3-KC2X", false},
    {12, "Volan-2.3", false},
    {13, "ZelvoLink", false},
    {14, "QRB 3i+ or higher", true},
}};

void CTargetSoftware::Reload(const CIniFile& ini) {
  CSWSelectionSettings s;
  s.Load(ini);
  m_AutoDetect = s.enableSwAutoDetect != 0;
  // The receiver said what it is: that holds until it says otherwise.
  m_Number = m_AutoDetect && HasDetection() ? m_Detected : s.swSelectionNumber;
}

void CTargetSoftware::SetNumber(int number) {
  m_Number = number;
  // Choosing the detected family by hand keeps the detection; any other choice clears it, so
  // HasDetection turns false and Reload falls back to the stored number.
  if (number == m_Detected) return;
  m_Detected = 0;
  m_DetectedText.clear();
  m_FromDrMessages = false;
}

bool CTargetSoftware::Store(CIniFile& ini) const {
  CSWSelectionSettings s;
  s.swSelectionNumber = m_Number;
  s.enableSwAutoDetect = m_AutoDetect ? 1 : 0;
  return s.Save(ini);
}

int CTargetSoftware::Detect(const std::string& text) {
  struct Rule {
    std::array<const char*, 5> patterns;
    int number;
  };
  // The first matching rule wins, with case-sensitive search: "ZDR1_TGA325" gives 10 before rule
  // four's "ZDR" is tried, and "VOLAN-2.3" gives 12 before "VOLAN" gives 6. Shorter lists leave
  // their remaining slots null.
  static constexpr Rule kRules[] = {
      {{"TGAGPSBT", "ZELVOLINK"}, 13},
      {{"TOLADR", "ZELVOSENSE", "ZDR1_TGA325", "ZDR2_TGA325", "ZELVONAVIIIDR2"}, 10},
      {{"ZDR", "ZDR1_KC2x", "ZDR2_KC2x"}, 4},
      {{"ZELVONAVDR"}, 7},
      {{"VOLAN-2.3"}, 12},
      {{"VOLAN"}, 6},
      {{"TGA3.2", "TGA3.3", "TGB3"}, 9},
  };
  for (const Rule& rule : kRules)
    for (const char* p : rule.patterns)
      if (p != nullptr && text.find(p) != std::string::npos) return rule.number;
  return kDefaultNumber;
}

void CTargetSoftware::OnSourceOpened(bool live) {
  m_DrSeenSinceOpen = false;
  if (!live || !m_AutoDetect) return;
  m_PollWanted = true;
  // A receiver not yet detected is unknown until its version reply.
  if (!HasDetection()) m_Number = kUndetermined;
}

bool CTargetSoftware::StartDetection() {
  if (!m_AutoDetect) return false;
  // An undetermined number sends the poll even when none was asked for and shows kDetecting;
  // otherwise the poll goes out once per live open.
  if (m_Number < 0) {
    m_Number = kDetecting;
  } else if (!m_PollWanted) {
    return false;
  }
  m_PollWanted = false;
  return true;
}

bool CTargetSoftware::SetFromVersion(const char* text) {
  m_Text = text != nullptr ? text : "";
  if (!m_AutoDetect) return false;
  if (m_Text != m_DetectedText) {
    // Another receiver: what was seen of the one before no longer counts.
    if (!m_DetectedText.empty()) m_DrSeen = m_DrSeenSinceOpen;
    m_DetectedText = m_Text;
  }
  int number = Detect(m_Text);
  // Example: "TGA3.2" gives 9, but with dead-reckoning messages seen, 9 is not a dead-reckoning
  // family, so the number becomes 4.
  m_FromDrMessages = m_DrSeen && !IsDrFamily(number);
  if (m_FromDrMessages) number = kDrNumber;
  const int before = m_Number;
  m_Number = m_Detected = number;
  return m_Number != before;
}

bool CTargetSoftware::OnDeadReckoningMessage() {
  m_DrSeen = m_DrSeenSinceOpen = true;
  // A number already 4, 7 or 10 stays, so a receiver detected as 7 is not turned into 4.
  if (!m_AutoDetect || IsDrFamily(m_Number)) return false;
  m_Number = m_Detected = kDrNumber;
  m_FromDrMessages = true;
  return true;
}

std::string CTargetSoftware::DetectionMessage() const {
  if (!HasDetection()) return {};
  std::string text = "Target software detected: ";
  text += Label(m_Detected);
  text += m_FromDrMessages ? " (it sends dead-reckoning messages)" : " (" + m_DetectedText + ")";
  return text;
}

const char* CTargetSoftware::Label(int t) {
  for (const TargetSwRow& r : kTargetSwRows)
    if (r.number == t) return r.label;
  return "";
}

}  // namespace zelvo
