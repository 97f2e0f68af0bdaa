// zelvocli cmd: a command NAME and KEY=VALUE words as typed. Every value
// reaches the command's builder the way the command line hands it over; a
// refusal is a message, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cmd_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelvo::cli;
  if (size == 0) return 0;
  const std::vector<CliCommand>& commands = CliCommands();
  const CliCommand& command = commands[data[0] % commands.size()];
  if (FindCliCommand(command.name) != &command) __builtin_trap();
  KeyValues values;
  for (const CliKey& k : command.keys) values[k.name] = k.def;
  // The rest: one word per line, split at the first '='.
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    const std::string_view word = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    const std::size_t eq = word.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    const auto it = values.find(word.substr(0, eq));
    if (it == values.end()) continue;  // the command line refuses unknown keys
    it->second = std::string(word.substr(eq + 1));
  }
  const CliOutcome outcome = command.build(values);
  if (outcome.exit == 0)
    for (const CliMessage& m : outcome.messages) (void)FormatCliMessage(m);
  else if (outcome.error.empty())
    __builtin_trap();
  return 0;
}
