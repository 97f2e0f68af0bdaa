/*
 * Holds the selected target software number and the auto-detect flag, loaded from and saved to the
 * settings file. When auto-detect is on, it picks the number from the receiver's version text by
 * substring rules.
 */
#include "app/target_software.h"

#include "settings/inifile.h"
#include "settings/settings.h"

namespace zelvo::gui {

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
  m_Number = s.swSelectionNumber;
  m_AutoDetect = s.enableSwAutoDetect != 0;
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
  // Rules are tried in order and the first matching substring wins, so VOLAN-2.3 is listed before
  // VOLAN, which it also contains. Unused pattern slots are null.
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

bool CTargetSoftware::SetFromVersion(const char* text) {
  m_Text = text != nullptr ? text : "";
  // The version text is kept even when auto-detect is off, but the number then stays as it was.
  // The result tells whether the number changed.
  if (!m_AutoDetect) return false;
  const int before = m_Number;
  m_Number = Detect(m_Text);
  return m_Number != before;
}

}  // namespace zelvo::gui
