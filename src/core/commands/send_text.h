// The Send Data dialog's text: what a typed message becomes on the wire for
// each of the four wrappers, which source it goes to, and the command files
// that hold such texts. Pure functions: the caller sends and shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

// The dialog's radio buttons, in their order.
enum class SendWrapper : int {
  kBinary = 0,  // hex text, sent as a payload inside a binary frame
  kNmea = 1,    // "$%s*%02X\r\n", written raw
  kHex = 2,     // hex text, bytes written raw
  kAscii = 3,   // "%s\r\n", written raw
};

enum class SendTarget { kMain, kAux };

// What to send. With framed set, bytes is a payload for the main source's
// SendData (which adds the binary frame); otherwise bytes go to the target's
// port exactly as they are.
struct SendPlan {
  SendTarget target = SendTarget::kMain;
  bool framed = false;
  std::vector<std::uint8_t> bytes;
};

struct SendTextResult {
  std::string error;  // the dialog's message; empty when plan is to be sent
  SendPlan plan;
  bool ok() const { return error.empty(); }
};

inline constexpr char kCommandStringEmpty[] = "Command String Is Empty";
inline constexpr char kCommandStringInvalid[] = "Command String Contains Invalid Characters";
inline constexpr char kAuxNotInitialized[] = "Aux data source is not initialized, no data sent.";

// Builds what the dialog sends for text. toAux: "Send To Aux Data Source" is
// ticked (ignored for the binary wrapper, whose payload always goes to the
// main source); auxExists: an auxiliary source is open.
SendTextResult BuildSendText(std::string_view text, SendWrapper wrapper, bool toAux,
                             bool auxExists);

// Hex text to bytes: only "0123456789ABCDEF", space, CR and LF are allowed
// (lower case is refused); spaces and line breaks are dropped, each pair of
// digits is one byte and an unpaired last digit is dropped. Returns the
// message on refusal, "" otherwise.
std::string ParseHexText(std::string_view text, std::vector<std::uint8_t>& bytes);

// The sentence for the NMEA wrapper: the checksum is the XOR of every
// character of text.
std::string WrapNmeaText(std::string_view text);

// Command files (".cmd").
inline constexpr char kNotSavingEmptyCommand[] = "Not Saving Empty Command";
inline constexpr char kCannotOpenCommandFile[] = "Cannot Open Command File!";
inline constexpr char kCommandFileTooLarge[] = "Command File Too Large";
inline constexpr std::size_t kMaxCommandFileBytes = 1 << 20;

struct CommandFileText {
  std::string error;  // empty when text was read
  std::string text;
  bool ok() const { return error.empty(); }
};

// Every line of the file joined without its line break ("\n" or "\r\n").
CommandFileText LoadCommandFile(const std::string& path);
// Saves text unchanged, replacing the file as a whole. Returns the message
// on failure, "" on success.
std::string SaveCommandFile(const std::string& path, std::string_view text);

}  // namespace zelvo
