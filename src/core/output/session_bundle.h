// A session bundle (.zvs): one zip archive that holds a whole session, so
// that it can be handed on and played back as it was: the raw capture, the
// text log, the KML track, the settings file in use, the receiver's software
// version, the command timeline as CSV, the link health summary, and
// manifest.json, which names the times, the program, the source and every
// member. Any zip tool lists and unpacks it.
//
// Writing goes to a temporary file beside the bundle that is renamed over it
// once complete, so a bundle is never left half-written. Reading never takes
// a member's name as a path: members are looked up by name and copied to
// memory or to a temporary file of the reader's own, each within a size
// limit, and a damaged archive is an error in words, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zelvo {

// The members' names in the archive.
inline constexpr char kBundleManifest[] = "manifest.json";
inline constexpr char kBundleCapture[] = "capture.bin";
inline constexpr char kBundleLog[] = "log.gps";
inline constexpr char kBundleKml[] = "track.kml";
inline constexpr char kBundleSettings[] = "zelvodemo.ini";
inline constexpr char kBundleSoftwareVersion[] = "software_version.txt";
inline constexpr char kBundleTimeline[] = "command_timeline.csv";
inline constexpr char kBundleLinkHealth[] = "link_health.txt";

// How much a member read into memory may hold, and a capture extracted to a
// file (an archive that claims or unpacks to more is refused).
inline constexpr std::uint64_t kBundleMemoryLimit = 64ull << 20;
inline constexpr std::uint64_t kBundleCaptureLimit = 16ull << 30;

// One member to write: the bytes of a file (copied as they are when the
// bundle is written; a file still growing is taken up to its size then), or
// bytes in memory.
struct BundleMember {
  std::string name;  // a plain name from the list above, no folders
  std::string file;  // copied from this file when not empty
  std::string data;  // else these bytes
};

// What manifest.json says besides the member list.
struct BundleManifest {
  std::string program = "ZelvoDemo";
  std::string programVersion;
  std::string source;           // the data source: a port, TCP:HOST:PORT, a file
  std::int64_t startedUtc = 0;  // session start and end, seconds since 1970 (0: unknown)
  std::int64_t endedUtc = 0;
  std::string softwareVersion;  // the receiver's, "" when it never said
  bool captureCut = false;      // the capture holds only the session's beginning
};

// Writes the bundle at path ("-": to standard output). Members whose file
// is named but missing or unreadable make the whole write fail; the target
// is then left as it was. False with the reason in *problem.
bool WriteSessionBundle(const std::string& path, const BundleManifest& manifest,
                        const std::vector<BundleMember>& members, std::string* problem);

// The parts of a session as the program and the recorder have them: files
// (empty: not there) and texts (empty: none).
struct SessionParts {
  std::string captureFile;
  std::string logFile;
  std::string kmlFile;
  std::string settingsFile;
  std::string softwareVersion;  // the receiver's, as it said it
  std::string timelineCsv;      // the command timeline
  std::string linkHealth;       // the link health summary
};

// The members for those parts, in the order of the list above.
std::vector<BundleMember> SessionMembers(const SessionParts& parts);

// A member as listed by ReadBundleListing.
struct BundleEntry {
  std::string name;
  std::uint64_t size = 0;  // as the archive gives it
};

// Whether the bytes begin as a zip archive does (a bundle's first bytes).
bool LooksLikeSessionBundle(const std::uint8_t* data, std::size_t size);
// The same for a file; false when it cannot be read.
bool IsSessionBundleFile(const std::string& path);

// Lists the members. False with the reason when the archive is damaged.
bool ReadBundleListing(const std::string& path, std::vector<BundleEntry>* entries,
                       std::string* problem);

// Reads member name into *data, refusing one over limit bytes. False with the
// reason when it is missing, too large or damaged.
bool ReadBundleMember(const std::string& path, const std::string& name, std::string* data,
                      std::string* problem, std::uint64_t limit = kBundleMemoryLimit);

// Copies member name to the open file descriptor fd (from its current place),
// refusing one over limit bytes.
bool CopyBundleMember(const std::string& path, const std::string& name, int fd,
                      std::string* problem, std::uint64_t limit = kBundleCaptureLimit);

// The capture of a bundle, unpacked to a temporary file of its own that is
// removed again with this object; playback and the command-line tools read
// that file as they read any recording.
class CBundleCapture {
 public:
  CBundleCapture() = default;
  ~CBundleCapture();
  CBundleCapture(const CBundleCapture&) = delete;
  CBundleCapture& operator=(const CBundleCapture&) = delete;

  // Unpacks the capture of the bundle at bundlePath. False with the reason
  // ("BUNDLE: ...") when the bundle holds none or is damaged.
  bool Open(const std::string& bundlePath, std::string* problem);
  // The unpacked capture; "" before Open succeeded.
  const std::string& Path() const { return m_Path; }
  void Remove();

 private:
  std::string m_Path;
};

}  // namespace zelvo
