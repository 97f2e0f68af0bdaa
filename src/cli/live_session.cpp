/*
 * Sets up and takes down what a live command shares. A private temporary folder is created by
 * mkdtemp, a settings file inside it names the source, and the session's timer table is made
 * current for the session's lifetime. File records every path it hands out. The destructor
 * restores the earlier timer table, drops the settings object, removes each recorded file and then
 * the folder. Prepare must succeed before Ini is used.
 */
#include "live_session.h"

#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "settings/inifile.h"
#include "settings/settings.h"

namespace zelvo::cli {

CLiveSession::CLiveSession(const char* command)
    : m_Timers(m_Backend, [this] { return open; }), m_Previous(CTimerTable::Current()) {
  // mkdtemp replaces the XXXXXX in place. On failure m_Dir stays empty, and Prepare reports it
  // with errno.
  std::string dir = std::string("/tmp/zelvocli-") + command + "-XXXXXX";
  if (::mkdtemp(dir.data()) != nullptr) m_Dir = dir;
  CTimerTable::SetCurrent(&m_Timers);
}

CLiveSession::~CLiveSession() {
  CTimerTable::SetCurrent(m_Previous);
  // The settings object is released before the files are removed.
  m_Ini.reset();
  for (const std::string& f : m_Files) std::remove(f.c_str());
  // rmdir fails, leaving the folder, if it still holds files not obtained through File.
  if (!m_Dir.empty()) ::rmdir(m_Dir.c_str());
}

std::string CLiveSession::File(const char* name) {
  const std::string path = m_Dir + "/" + name;
  // Asking twice for the same name records the path only once, so it is removed only once.
  if (std::find(m_Files.begin(), m_Files.end(), path) == m_Files.end()) m_Files.push_back(path);
  return path;
}

bool CLiveSession::Prepare(const std::string& source, const std::string& baud) {
  if (m_Dir.empty()) {
    std::fprintf(stderr, "zelvocli: cannot create a temporary folder: %s\n", std::strerror(errno));
    return false;
  }
  m_IniPath = File("zelvodemo.ini");
  m_Ini = std::make_unique<CIniFile>(m_IniPath);
  zelvo::CDataSrcSettings ds;
  ds.src = 0;
  ds.serPort = source;
  ds.serBaud = baud;
  // A failed Save is reported here, so a live command stops before opening any source.
  if (!ds.Save(*m_Ini)) {
    std::fprintf(stderr, "zelvocli: cannot write %s\n", m_IniPath.c_str());
    return false;
  }
  return true;
}

void CLiveSession::WaitUntil(Clock::time_point next, int maxMs) {
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
  // A time already past returns at once, without polling.
  if (wait.count() <= 0) return;
  pollfd p{m_Stop.Fd(), POLLIN, 0};
  ::poll(&p, m_Stop.Ok() ? 1 : 0, static_cast<int>(std::min<long long>(wait.count(), maxMs)));
}

int CStderrOncePrompt::MessageBox(const char* text, const char*, unsigned) {
  const std::string_view t(text);
  // The same text twice in a row is printed only once.
  if (t != m_Last) {
    m_Last = t;
    // An unfinished status line first gets a line end. A line end is added to the text only when
    // it lacks one.
    std::fprintf(stderr, "%szelvocli: %s%s", statusShown ? "\n" : "", text,
                 (!t.empty() && t.back() == '\n') ? "" : "\n");
    statusShown = false;
  }
  // Always answers OK, since there is no one to ask.
  return kIdOk;
}

}  // namespace zelvo::cli
