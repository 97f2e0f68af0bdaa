#include "app/command_reasons.h"

#include <vector>

#include "app/target_software.h"

namespace zelvo::gui {

namespace {

// More families than this are named by the one that is not served.
constexpr std::size_t kMostNamed = 5;

std::string Join(const std::vector<std::string>& parts, const char* glue) {
  std::string text;
  for (const std::string& p : parts) text += (text.empty() ? "" : glue) + p;
  return text;
}

}  // namespace

std::string CommandDisabledReason(int id, const CommandState& given) {
  if (CommandEnabled(id, given)) return {};
  CommandState s = given;
  s.sendBlocked.clear();
  // A source that cannot send says so first, when nothing else is missing.
  if (!given.sendBlocked.empty() && CommandSendsToReceiver(id) && CommandEnabled(id, s))
    return given.sendBlocked;
  const auto enabled = [&](bool open, bool nmea, int target) {
    CommandState t = s;
    t.sourceOpen = open;
    t.nmeaMode = nmea;
    t.target = target;
    return CommandEnabled(id, t);
  };
  // The protocol (binary first) and the families under which an open
  // source allows the command.
  std::vector<int> families;
  bool nmea = false;
  for (const bool mode : {false, true}) {
    for (const TargetSwRow& r : kTargetSwRows)
      if (enabled(true, mode, r.number)) families.push_back(r.number);
    nmea = mode;
    if (!families.empty()) break;
  }
  std::vector<std::string> needs;
  if (families.empty()) {
    CommandState other = s;
    other.logOpen = true;
    if (CommandEnabled(id, other)) needs.emplace_back("needs an open log file");
    other = s;
    other.anyViewOpen = true;
    if (CommandEnabled(id, other)) needs.emplace_back("needs an open view");
    return Join(needs, "; ");
  }
  // What the source's state takes away from a family that would have it.
  bool byOpen = false, byProtocol = false;
  for (int t : families) {
    byOpen = byOpen || !enabled(s.sourceOpen, nmea, t);
    byProtocol = byProtocol || !enabled(true, s.nmeaMode, t);
  }
  if (!s.sourceOpen && byOpen) needs.emplace_back("needs an open data source");
  if (s.sourceOpen && s.nmeaMode != nmea && byProtocol)
    needs.emplace_back(nmea ? "needs the NMEA protocol" : "needs the binary protocol");
  if (!enabled(true, nmea, s.target)) {
    if (families.size() <= kMostNamed) {
      std::vector<std::string> labels;
      for (int t : families) labels.emplace_back(CTargetSoftware::Label(t));
      needs.push_back("needs target software " + Join(labels, ", "));
    } else {
      needs.push_back(std::string("not for target software ") +
                      (s.target >= 1 ? CTargetSoftware::Label(s.target) : "undetermined"));
    }
  }
  return Join(needs, "; ");
}

}  // namespace zelvo::gui
