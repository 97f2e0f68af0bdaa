/*
 * Writes and reads session bundles as zip archives through libarchive. WriteSessionBundle checks
 * member names, then picks the destination from ResolveOutput: standard output, a device or FIFO
 * written in place, or a temporary file beside the target that is synced and renamed over it.
 * WriteArchiveTo measures every member first, builds manifest.json from those sizes, then writes
 * the manifest and the members in order. ReadMember finds one member by name and streams it in
 * chunks within a limit; ReadBundleMember gathers the chunks into memory, CopyBundleMember writes
 * them to a descriptor, and CBundleCapture unpacks the capture into a temporary file it owns.
 */
#include "output/session_bundle.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <nlohmann/json.hpp>

#include "output/output_path.h"

namespace zelvo {

namespace {

// Size of the copy buffers and of the blocks libarchive reads the bundle in.
constexpr std::size_t kBlock = 64 * 1024;

// Owns a libarchive handle of either direction.
struct ReadArchive {
  // Frees the handle on scope exit, so every early return in the readers releases it.
  archive* a = archive_read_new();
  ~ReadArchive() { archive_read_free(a); }
};
struct WriteArchive {
  archive* a = archive_write_new();
  ~WriteArchive() {
    if (a != nullptr) archive_write_free(a);
  }
};
struct Entry {
  archive_entry* e = archive_entry_new();
  ~Entry() { archive_entry_free(e); }
};

// libarchive may give no text or empty text; the caller's fallback is used then.
std::string ArchiveError(archive* a, const char* fallback) {
  const char* text = archive_error_string(a);
  return text != nullptr && *text != '\0' ? text : fallback;
}

// "2026-12-14T03:52:07Z", or null when unknown.
nlohmann::json UtcText(std::int64_t seconds) {
  // 0 is the manifest's "unknown", so it and anything below become JSON null.
  if (seconds <= 0) return nullptr;
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (::gmtime_r(&t, &tm) == nullptr) return nullptr;
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// A member's size: its file's at this moment, or its bytes'.
bool MemberSize(const BundleMember& m, std::uint64_t& size, std::string* problem) {
  // A member held in memory needs no file; its size is that of its bytes.
  if (m.file.empty()) {
    size = m.data.size();
    return true;
  }
  struct stat st {};
  const bool found = ::stat(m.file.c_str(), &st) == 0;
  // Only a regular file is taken, since its size must be known before its header is written; a
  // FIFO or folder is refused here.
  if (!found || !S_ISREG(st.st_mode)) {
    if (problem != nullptr)
      *problem = "cannot read " + m.file + ": " + (found ? "not a file" : std::strerror(errno));
    return false;
  }
  size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

// The header fixes the member's size before any data, so body must write exactly size bytes. Every
// member gets mode 0644 and the same mtime, the time of writing.
bool AddMember(archive* a, const std::string& name, std::uint64_t size, std::time_t when,
               const std::function<bool(std::string*)>& body, std::string* problem) {
  Entry entry;
  archive_entry_set_pathname(entry.e, name.c_str());
  archive_entry_set_filetype(entry.e, AE_IFREG);
  archive_entry_set_perm(entry.e, 0644);
  archive_entry_set_size(entry.e, static_cast<la_int64_t>(size));
  archive_entry_set_mtime(entry.e, when, 0);
  if (archive_write_header(a, entry.e) != ARCHIVE_OK) {
    if (problem != nullptr) *problem = ArchiveError(a, "cannot write the archive");
    return false;
  }
  return body(problem);
}

bool WriteMemberData(archive* a, const char* data, std::size_t size, std::string* problem) {
  // archive_write_data may take fewer bytes than offered, so the rest is offered again; 0 or less
  // is a failure.
  while (size > 0) {
    const la_ssize_t n = archive_write_data(a, data, size);
    if (n <= 0) {
      if (problem != nullptr) *problem = ArchiveError(a, "cannot write the archive");
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies exactly size bytes of file into the open member.
bool CopyFileMember(archive* a, const std::string& file, std::uint64_t size, std::string* problem) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (problem != nullptr) *problem = "cannot read " + file + ": " + std::strerror(errno);
    return false;
  }
  // One 64 KiB buffer per thread keeps it off the stack while letting threads copy at once.
  static thread_local char buffer[kBlock];
  bool ok = true;
  // Only size bytes are read, so bytes a growing file gained since MemberSize are left out; a file
  // that shrank ends in a read of 0 and fails.
  while (ok && size > 0) {
    const ssize_t n = ::read(fd, buffer, std::min<std::uint64_t>(size, sizeof buffer));
    // A read cut short by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (problem != nullptr)
        *problem = "cannot read " + file + ": " + (n < 0 ? std::strerror(errno) : "it shrank");
      ok = false;
      break;
    }
    ok = WriteMemberData(a, buffer, static_cast<std::size_t>(n), problem);
    size -= static_cast<std::uint64_t>(n);
  }
  ::close(fd);
  return ok;
}

bool WriteArchiveTo(int fd, const BundleManifest& manifest,
                    const std::vector<BundleMember>& members, std::string* problem) {
  const std::time_t now = std::time(nullptr);
  // Sizes first: the manifest lists them, and each member is written with it.
  std::vector<std::uint64_t> sizes;
  nlohmann::json list = nlohmann::json::array();
  for (const BundleMember& m : members) {
    std::uint64_t size = 0;
    if (!MemberSize(m, size, problem)) return false;
    sizes.push_back(size);
    list.push_back({{"name", m.name}, {"size", size}});
  }
  nlohmann::json json = {
      {"format", "ZelvoDemo session bundle"},
      {"format_version", 1},
      {"program", manifest.program},
      {"program_version", manifest.programVersion},
      {"source", manifest.source},
      {"started_utc", UtcText(manifest.startedUtc)},
      {"ended_utc", UtcText(manifest.endedUtc)},
      {"written_utc", UtcText(static_cast<std::int64_t>(now))},
      {"receiver_software_version", manifest.softwareVersion.empty()
                                        ? nlohmann::json(nullptr)
                                        : nlohmann::json(manifest.softwareVersion)},
      {"members", list}};
  // Said only of a capture that stopped at its size limit.
  if (manifest.captureCut) json["capture_cut"] = true;
  // Indented by 2; invalid UTF-8 in a field is replaced rather than throwing.
  const std::string manifestText =
      json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

  WriteArchive w;
  // Zip with deflate; a last block of 1 byte means no padding after the archive's end.
  if (archive_write_set_format_zip(w.a) != ARCHIVE_OK ||
      archive_write_zip_set_compression_deflate(w.a) != ARCHIVE_OK ||
      archive_write_set_bytes_in_last_block(w.a, 1) != ARCHIVE_OK ||
      archive_write_open_fd(w.a, fd) != ARCHIVE_OK) {
    if (problem != nullptr) *problem = ArchiveError(w.a, "cannot start the archive");
    return false;
  }
  // manifest.json always comes first; the members follow in the given order and the loop stops at
  // the first failure.
  bool ok = AddMember(
      w.a, kBundleManifest, manifestText.size(), now,
      [&](std::string* p) {
        return WriteMemberData(w.a, manifestText.data(), manifestText.size(), p);
      },
      problem);
  for (std::size_t i = 0; ok && i < members.size(); ++i) {
    const BundleMember& m = members[i];
    ok = AddMember(
        w.a, m.name, sizes[i], now,
        [&](std::string* p) {
          return m.file.empty() ? WriteMemberData(w.a, m.data.data(), m.data.size(), p)
                                : CopyFileMember(w.a, m.file, sizes[i], p);
        },
        problem);
  }
  // The archive is closed even after a failure; its own error is reported only when nothing failed
  // before, so the first reason stands.
  if (archive_write_close(w.a) != ARCHIVE_OK && ok) {
    if (problem != nullptr) *problem = ArchiveError(w.a, "cannot finish the archive");
    ok = false;
  }
  return ok;
}

// Finds member name and hands its bytes to sink, chunk by chunk, at most
// limit bytes in all.
bool ReadMember(const std::string& path, const std::string& name, std::uint64_t limit,
                const std::function<bool(const char*, std::size_t)>& sink, std::string* problem) {
  const auto fail = [&](const std::string& why) {
    if (problem != nullptr) *problem = path + ": " + why;
    return false;
  };
  ReadArchive r;
  archive_read_support_format_zip(r.a);
  if (archive_read_open_filename(r.a, path.c_str(), kBlock) != ARCHIVE_OK)
    return fail(ArchiveError(r.a, "cannot open the archive"));
  archive_entry* entry = nullptr;
  for (;;) {
    // Headers are walked in order; the first entry with the wanted name is taken.
    const int status = archive_read_next_header(r.a, &entry);
    if (status == ARCHIVE_EOF) return fail("the bundle has no " + name);
    // Warnings are accepted; only failed or fatal statuses stop the search.
    if (status < ARCHIVE_WARN)
      return fail("not a readable session bundle (" + ArchiveError(r.a, "damaged archive") + ")");
    const char* entryName = archive_entry_pathname(entry);
    if (entryName == nullptr || name != entryName) continue;
    if (archive_entry_filetype(entry) != AE_IFREG) return fail(name + " is not a file");
    // A declared size is checked before reading, but it may be absent or untrue, so the bytes read
    // are counted against limit as well.
    if (archive_entry_size_is_set(entry) &&
        static_cast<std::uint64_t>(archive_entry_size(entry)) > limit)
      return fail(name + " is larger than " + std::to_string(limit) + " bytes");
    break;
  }
  static thread_local char buffer[kBlock];
  std::uint64_t total = 0;
  for (;;) {
    const la_ssize_t n = archive_read_data(r.a, buffer, sizeof buffer);
    // 0 marks the member's end.
    if (n == 0) return true;
    if (n < 0) return fail(name + " is damaged (" + ArchiveError(r.a, "read error") + ")");
    total += static_cast<std::uint64_t>(n);
    if (total > limit) return fail(name + " is larger than " + std::to_string(limit) + " bytes");
    // A sink that fails sets its own reason, so none is set here.
    if (!sink(buffer, static_cast<std::size_t>(n))) return false;
  }
}

// Joined with the process id, makes each temporary name unique across calls and threads, e.g.
// "out.zvs.part-4242-0" for the first call.
std::atomic<unsigned> g_tempCounter{0};

}  // namespace

bool WriteSessionBundle(const std::string& path, const BundleManifest& manifest,
                        const std::vector<BundleMember>& members, std::string* problem) {
  // Empty names, names with a slash and a second manifest.json are refused before anything is
  // written.
  for (const BundleMember& m : members)
    if (m.name.empty() || m.name.find('/') != std::string::npos || m.name == kBundleManifest) {
      if (problem != nullptr) *problem = "bad member name '" + m.name + "'";
      return false;
    }
  // Standard output is streamed as it is, with no temporary file.
  if (path == "-") return WriteArchiveTo(STDOUT_FILENO, manifest, members, problem);
  const OutputTarget target = ResolveOutput(path);
  if (target.Refused()) {
    if (problem != nullptr) *problem = OutputError(path, target);
    return false;
  }
  // A device or FIFO is written in place; a failed close also fails the write.
  if (!target.ByRename()) {
    const int fd = OpenOutput(target);
    if (fd < 0) {
      if (problem != nullptr) *problem = OutputError(path, target, errno);
      return false;
    }
    const bool ok = WriteArchiveTo(fd, manifest, members, problem);
    return ::close(fd) == 0 && ok;
  }
  const std::string temp = target.path + ".part-" + std::to_string(::getpid()) + "-" +
                           std::to_string(g_tempCounter.fetch_add(1));
  // O_EXCL fails instead of reusing a file that already has this name.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (problem != nullptr) *problem = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = WriteArchiveTo(fd, manifest, members, problem);
  // Synced before the rename, so the name never points to a bundle whose bytes are not yet on
  // disk.
  if (ok && ::fsync(fd) != 0) {
    if (problem != nullptr) *problem = "cannot write " + path + ": " + std::strerror(errno);
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    if (problem != nullptr) *problem = "cannot write " + path + ": " + std::strerror(errno);
    ok = false;
  }
  // The temporary file lies in the target's folder, so the rename replaces the target in one step.
  if (ok && std::rename(temp.c_str(), target.path.c_str()) != 0) {
    if (problem != nullptr) *problem = "cannot write " + path + ": " + std::strerror(errno);
    ok = false;
  }
  // On any failure the temporary file goes and the target is left as it was.
  if (!ok) std::remove(temp.c_str());
  return ok;
}

std::vector<BundleMember> SessionMembers(const SessionParts& parts) {
  std::vector<BundleMember> members;
  const auto file = [&members](const char* name, const std::string& path) {
    // Empty parts are skipped, so a bundle holds only the members the session had.
    if (!path.empty()) members.push_back({name, path, ""});
  };
  const auto text = [&members](const char* name, const std::string& data) {
    if (!data.empty()) members.push_back({name, "", data});
  };
  file(kBundleCapture, parts.captureFile);
  file(kBundleLog, parts.logFile);
  file(kBundleKml, parts.kmlFile);
  file(kBundleSettings, parts.settingsFile);
  // A version without a final newline gets one: "1.2" becomes "1.2\n".
  text(kBundleSoftwareVersion, parts.softwareVersion.empty() || parts.softwareVersion.back() == '\n'
                                   ? parts.softwareVersion
                                   : parts.softwareVersion + "\n");
  text(kBundleTimeline, parts.timelineCsv);
  text(kBundleLinkHealth, parts.linkHealth);
  return members;
}

bool LooksLikeSessionBundle(const std::uint8_t* data, std::size_t size) {
  // Checks the zip local file header signature "PK\3\4".
  return size >= 4 && data[0] == 'P' && data[1] == 'K' && data[2] == 3 && data[3] == 4;
}

bool IsSessionBundleFile(const std::string& path) {
  // O_NONBLOCK keeps the open of a FIFO from waiting; fstat then refuses anything but a regular
  // file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  std::uint8_t head[4];
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                  ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
                  LooksLikeSessionBundle(head, sizeof head);
  ::close(fd);
  return ok;
}

bool ReadBundleListing(const std::string& path, std::vector<BundleEntry>* entries,
                       std::string* problem) {
  // On failure entries keeps those listed before the damage.
  if (entries != nullptr) entries->clear();
  ReadArchive r;
  archive_read_support_format_zip(r.a);
  if (archive_read_open_filename(r.a, path.c_str(), kBlock) != ARCHIVE_OK) {
    if (problem != nullptr) *problem = path + ": " + ArchiveError(r.a, "cannot open the archive");
    return false;
  }
  archive_entry* entry = nullptr;
  for (;;) {
    const int status = archive_read_next_header(r.a, &entry);
    if (status == ARCHIVE_EOF) return true;
    if (status < ARCHIVE_WARN) {
      if (problem != nullptr)
        *problem =
            path + ": not a readable session bundle (" + ArchiveError(r.a, "damaged archive") + ")";
      return false;
    }
    const char* name = archive_entry_pathname(entry);
    // A size that is unset or negative is listed as 0.
    if (entries != nullptr)
      entries->push_back(
          {name != nullptr ? name : "",
           static_cast<std::uint64_t>(std::max<la_int64_t>(
               archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0, 0))});
  }
}

bool ReadBundleMember(const std::string& path, const std::string& name, std::string* data,
                      std::string* problem, std::uint64_t limit) {
  std::string bytes;
  const bool ok = ReadMember(
      path, name, limit,
      [&bytes](const char* chunk, std::size_t n) {
        bytes.append(chunk, n);
        return true;
      },
      problem);
  // *data is replaced only on success and is left as it was on failure.
  if (ok && data != nullptr) *data = std::move(bytes);
  return ok;
}

bool CopyBundleMember(const std::string& path, const std::string& name, int fd,
                      std::string* problem, std::uint64_t limit) {
  return ReadMember(
      path, name, limit,
      [&](const char* chunk, std::size_t n) {
        // The sink writes each chunk through WriteAll and gives the reason itself when a write
        // fails.
        if (WriteAll(fd, chunk, n)) return true;
        if (problem != nullptr)
          *problem = path + ": cannot unpack " + name + ": " + std::strerror(errno);
        return false;
      },
      problem);
}

CBundleCapture::~CBundleCapture() {
  Remove();
}

void CBundleCapture::Remove() {
  // The path is cleared, so a second call and the destructor do nothing more.
  if (!m_Path.empty()) std::remove(m_Path.c_str());
  m_Path.clear();
}

bool CBundleCapture::Open(const std::string& bundlePath, std::string* problem) {
  // A capture unpacked before is removed first.
  Remove();
  const int fd = CreateTempFile("zelvo-capture", &m_Path, problem);
  if (fd < 0) return false;
  bool ok = CopyBundleMember(bundlePath, kBundleCapture, fd, problem);
  // A close can report a write that failed late, so its result counts too.
  if (::close(fd) != 0 && ok) {
    if (problem != nullptr) *problem = "cannot unpack " + bundlePath + ": " + std::strerror(errno);
    ok = false;
  }
  // A partial capture is removed, so Path() is "" again after a failure.
  if (!ok) Remove();
  return ok;
}

}  // namespace zelvo
