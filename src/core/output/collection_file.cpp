/*
 * Formats the collected almanac and ephemeris tables as text files and writes them, either to a
 * given path or to the path a poll left waiting in the store. Each file is a header naming the
 * table and the UTC collection time, followed by one row per satellite slot. Write turns the
 * outcome of ReplaceFileContent into the flag and message the caller shows. The pending writers
 * clear the waiting path only after a successful write.
 */
#include "output/collection_file.h"

#include <cstdio>
#include <type_traits>

#include "output/text_file_io.h"

namespace zelvo {
namespace {

constexpr int kSlots = CollectionStore::kSatellites;

// Five lines: "//", then the title with the time, then three more "//".
std::string Header(const char* title, std::time_t utc) {
  std::string text = "//\n// ";
  text += title;
  text += " Collection Time(UTC): ";
  text += CollectionTimeText(utc);
  text += "\n//\n//\n//\n";
  return text;
}

// Signed words are printed "%d", unsigned ones "%u".
template <typename Word, int N>
void AppendLines(std::string& text, const Word (&table)[kSlots][N]) {
  // Sixteen characters hold any int or unsigned value with its sign and terminator.
  char word[16];
  // Every slot is written, so a slot never filled appears as a row of zeros.
  for (int sv = 0; sv < kSlots; ++sv) {
    for (int w = 0; w < N; ++w) {
      if (w > 0) text += ", ";
      if constexpr (std::is_signed_v<Word>)
        std::snprintf(word, sizeof word, "%d", static_cast<int>(table[sv][w]));
      else
        std::snprintf(word, sizeof word, "%u", static_cast<unsigned>(table[sv][w]));
      text += word;
    }
    text += '\n';
  }
}

// On failure written stays false and message is the failure text alone; on success the path
// follows the success text.
CollectionFileResult Write(const std::string& path, const std::string& text, const char* failure,
                           const char* success) {
  CollectionFileResult result;
  if (!ReplaceFileContent(path, text)) {
    result.message = failure;
    return result;
  }
  result.written = true;
  result.message = std::string(success) + path;
  return result;
}

}  // namespace

std::string CollectionTimeText(std::time_t utc) {
  static constexpr char kDays[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm{};
  // gmtime_r fails for a time it cannot represent; the epoch is used instead, giving "Thu Jan 01
  // 00:00:00 1970".
  if (gmtime_r(&utc, &tm) == nullptr) {
    const std::time_t epoch = 0;
    gmtime_r(&epoch, &tm);
  }
  char text[64];
  // The modulos keep both name lookups inside their tables.
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d", kDays[tm.tm_wday % 7],
                kMonths[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                tm.tm_year + 1900);
  return text;
}

std::string FormatAlmanacFile(const std::int16_t (&almanac)[kSlots][14], std::time_t utc) {
  std::string text = Header("Almanac", utc);
  AppendLines(text, almanac);
  return text;
}

std::string FormatEphemerisFile(const std::uint16_t (&ephemeris)[kSlots][45], std::time_t utc) {
  std::string text = Header("Ephemeris", utc);
  AppendLines(text, ephemeris);
  return text;
}

CollectionFileResult WriteAlmanacFile(const std::string& path, const CollectionStore& store,
                                      std::time_t utc) {
  return Write(path, FormatAlmanacFile(store.almanac, utc), kCannotOpenAlmanacFile,
               "Almanac Data Written to:\n\n");
}

CollectionFileResult WriteEphemerisFile(const std::string& path, const CollectionStore& store,
                                        std::time_t utc) {
  CollectionFileResult result = Write(path, FormatEphemerisFile(store.ephemeris, utc),
                                      kCannotOpenEphemerisFile, "Ephemeris Data Written to:\n\n");
  // Only the ephemeris result carries a log line, and only when the file was written.
  if (result.written) result.logLine = "ZelvoDemo: Ephemeris Data Written to: " + path + "\n";
  return result;
}

CollectionFileResult WritePendingAlmanacFile(CollectionStore& store, std::time_t utc) {
  // Nothing waiting: a default result, not written and with an empty message.
  if (store.pendingAlmanacPath.empty()) return {};
  CollectionFileResult result = WriteAlmanacFile(store.pendingAlmanacPath, store, utc);
  // A failed write keeps the path, so a later notification can try the same file again.
  if (result.written) store.pendingAlmanacPath.clear();
  return result;
}

CollectionFileResult WritePendingEphemerisFile(CollectionStore& store, std::time_t utc) {
  if (store.pendingEphemerisPath.empty()) return {};
  CollectionFileResult result = WriteEphemerisFile(store.pendingEphemerisPath, store, utc);
  if (result.written) store.pendingEphemerisPath.clear();
  return result;
}

}  // namespace zelvo
