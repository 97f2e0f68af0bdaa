#include "output/session_capture.h"

#include <unistd.h>

#include <ctime>

#include "output/output_path.h"

namespace zelvo {

CSessionCapture::~CSessionCapture() {
  Drop();
}

void CSessionCapture::Drop() {
  if (m_File != nullptr) std::fclose(m_File);
  m_File = nullptr;
  if (!m_Path.empty()) std::remove(m_Path.c_str());
  m_Path.clear();
  m_Bytes = 0;
  m_Failed = false;
  m_Cut = false;
}

void CSessionCapture::Restart() {
  Drop();
  m_Started = static_cast<std::int64_t>(std::time(nullptr));
}

void CSessionCapture::WriteRawData(const std::uint8_t* bytes, int length) {
  if (bytes != nullptr && length > 0 && !m_Failed && !m_Cut &&
      m_Bytes + static_cast<std::uint64_t>(length) > m_Limit) {
    // Whole chunks only: the copy ends where a chunk ended.
    m_Cut = true;
    if (m_File != nullptr && std::fflush(m_File) != 0) m_Failed = true;
    if (m_OnCut) m_OnCut();
  }
  if (bytes != nullptr && length > 0 && !m_Failed && !m_Cut) {
    if (m_File == nullptr) {
      if (m_Started == 0) m_Started = static_cast<std::int64_t>(std::time(nullptr));
      const int fd = CreateTempFile("zelvodemo-capture", &m_Path, nullptr);
      m_File = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
      if (m_File == nullptr) {
        if (fd >= 0) ::close(fd);
        m_Failed = true;
      } else {
        // The bytes come a few kilobytes at a time, twenty times a second:
        // written out every quarter megabyte rather than with every chunk.
        std::setvbuf(m_File, nullptr, _IOFBF, std::size_t{1} << 18);
      }
    }
    if (m_File != nullptr) {
      if (std::fwrite(bytes, 1, static_cast<std::size_t>(length), m_File) !=
          static_cast<std::size_t>(length))
        m_Failed = true;
      m_Bytes += static_cast<std::uint64_t>(length);
    }
  }
  m_Log.WriteRawData(bytes, length);
}

bool CSessionCapture::Flush() {
  if (m_File != nullptr && std::fflush(m_File) != 0) m_Failed = true;
  return !m_Failed;
}

}  // namespace zelvo
