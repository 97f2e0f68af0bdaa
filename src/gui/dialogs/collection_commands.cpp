/*
 * Runs the receiver's almanac and ephemeris commands. The poll commands ask for a save file, keep
 * it in the store as the pending path and send a poll. The set commands read a chosen file and
 * send the messages it yields. Once the receiver's answer to a poll is complete,
 * WriteCollectedFile writes the pending file from the store. Every command goes through the
 * CollectionHost: its send function, its prompt and log, and its store, which must be non-null for
 * the poll and write commands.
 */
#include "dialogs/collection_commands.h"

#include "commands/almanac_upload.h"
#include "dialogs/file_chooser.h"
#include "output/collection.h"
#include "output/collection_file.h"
#include "platform/host.h"
#include "platform/prompt.h"
#include "settings/settings.h"

namespace zelvo::gui {
namespace {

constexpr std::uint8_t kPollAlmanac[] = {146, 0};
constexpr std::uint8_t kPollEphemeris[] = {147, 0, 0};  // all satellites

// False when the host has no send function, as well as when the send itself fails.
bool Send(const CollectionHost& host, const std::vector<std::uint8_t>& payload) {
  return host.send && host.send(payload.data(), static_cast<int>(payload.size()));
}

// Nothing is shown without a prompt or when the text is empty, so callers can pass a result's
// message unchecked.
void Show(const CollectionHost& host, const std::string& text, unsigned icon) {
  if (host.prompt != nullptr && !text.empty())
    host.prompt->MessageBox(text.c_str(), kAppCaption, IPrompt::kOk | icon);
}

// Each payload is sent, even when the file had a format error, and the error is shown only after
// the sends. The results of the sends are ignored.
void SendUpload(const CollectionHost& host, const UploadMessages& messages) {
  for (const std::vector<std::uint8_t>& payload : messages.payloads) Send(host, payload);
  if (!messages.ok()) Show(host, messages.error, IPrompt::kIconWarning);
}

}  // namespace

bool PollAlmanac(const CollectionHost& host) {
  const std::string path = ChooseFile(host.parent, FileDialogMode::kSave, kSaveAlmanacTitle,
                                      kAlmanacFilter, kAlmanacDefaultName);
  if (path.empty()) return false;
  // The path is stored before the poll goes out, so that the completed answer always finds a
  // pending file to write.
  host.store->pendingAlmanacPath = path;
  if (host.send) host.send(kPollAlmanac, sizeof kPollAlmanac);
  return true;
}

bool PollEphemeris(const CollectionHost& host) {
  const std::string path = ChooseFile(host.parent, FileDialogMode::kSave, kSaveEphemerisTitle,
                                      kEphemerisFilter, kEphemerisDefaultName);
  if (path.empty()) return false;
  host.store->pendingEphemerisPath = path;
  // Emptied before the poll, so that the written file holds only what the receiver sends in answer
  // to this poll.
  host.store->ClearEphemeris();
  if (host.send) host.send(kPollEphemeris, sizeof kPollEphemeris);
  // Started after the poll has been sent.
  if (host.startEphemerisWait) host.startEphemerisWait();
  return true;
}

void SetAlmanac(const CollectionHost& host) {
  const std::string path = ChooseFile(host.parent, FileDialogMode::kOpen, kLoadAlmanacTitle,
                                      kAlmanacFilter, kAlmanacDefaultName);
  if (!path.empty()) SendUpload(host, LoadAlmanacFile(path));
}

void SetEphemeris(const CollectionHost& host) {
  const std::string path = ChooseFile(host.parent, FileDialogMode::kOpen, kLoadEphemerisTitle,
                                      kEphemerisFilter, kEphemerisDefaultName);
  if (!path.empty()) SendUpload(host, LoadEphemerisFile(path));
}

void WriteCollectedFile(const CollectionHost& host, int notification, std::time_t utc) {
  CollectionFileResult result;
  // Any other notification returns at once and shows nothing.
  if (notification == kNotifyAlmanacDone)
    result = WritePendingAlmanacFile(*host.store, utc);
  else if (notification == kNotifyEphemerisDone)
    result = WritePendingEphemerisFile(*host.store, utc);
  else
    return;
  Show(host, result.message, result.written ? IPrompt::kIconInformation : IPrompt::kIconWarning);
  // The log line is written only for a file that was written, and only when there is a log and a
  // line to write.
  if (result.written && host.log != nullptr && !result.logLine.empty())
    host.log->WriteLine(result.logLine.c_str());
}

}  // namespace zelvo::gui
