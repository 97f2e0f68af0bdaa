// The receiver commands of `zelvocli cmd`: each NAME with its KEYs and
// defaults, turned into the messages the core's builders make.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_types.h"

namespace zelvo::cli {

// One message as it goes out.
struct CliMessage {
  enum class Kind {
    kBinary,   // bytes: a payload, framed by the send path
    kNmea,     // text: the sentence between "$" and "*", framed by the send path
    kRaw,      // bytes: written to the port as they are, printed in hex
    kRawText,  // bytes: written as they are, printed as text without the final CR LF
  };
  Kind kind = Kind::kBinary;
  Payload bytes;
  std::string text;
};

// What a command line turned into.
struct CliOutcome {
  int exit = 0;       // 0 ok, 1 a refused value (the dialog's message), 2 a usage error
  std::string error;  // printed on standard error when exit is not 0
  std::string note;   // a line for standard error that does not stop the command
  std::vector<CliMessage> messages;  // in sending order
};

using KeyValues = std::map<std::string, std::string, std::less<>>;

struct CliKey {
  const char* name;
  const char* def;  // the default as typed; "" for none
};

struct CliCommand {
  const char* name;
  std::vector<CliKey> keys;
  const char* help;
  // values holds every key of the command: the given ones, the others at
  // their defaults.
  CliOutcome (*build)(const KeyValues& values);
};

const std::vector<CliCommand>& CliCommands();
const CliCommand* FindCliCommand(std::string_view name);

// The printed form: a binary message as its whole frame in hex bytes, an
// NMEA sentence from "$" to the checksum, raw bytes in hex, raw text as
// itself without its CR LF.
std::string FormatCliMessage(const CliMessage& message);

}  // namespace zelvo::cli
