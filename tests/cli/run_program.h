// Runs one of the project's programs as a child process with its output in
// files, for the tests of the command-line tools.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace zelvo::test {

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A private folder, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base ? base : "/tmp") + "/zelvo-cli-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) m_Path = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!m_Path.empty()) std::filesystem::remove_all(m_Path, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& Path() const { return m_Path; }
  std::string File(const std::string& name) const { return m_Path + "/" + name; }

 private:
  std::string m_Path;
};

// A child process; killed when still running at destruction.
class Program {
 public:
  // inPath is the child's standard input; cwd its working folder (empty:
  // this process's).
  Program(const std::string& exe, const std::vector<std::string>& args, const std::string& outPath,
          const std::string& errPath, const std::string& inPath = "/dev/null",
          const std::string& cwd = std::string(), const std::vector<std::string>& env = {})
      : m_Out(outPath), m_Err(errPath) {
    // The child's environment: this process's, with env's NAME=VALUE
    // entries in place of those of the same name. Setting them here rather
    // than with setenv keeps this process's environment untouched while
    // other threads (the test library's watchdog) read it.
    std::vector<std::string> childEnv = env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view entry(*e);
      const std::string_view name = entry.substr(0, entry.find('=') + 1);
      bool replaced = false;
      for (const std::string& own : env)
        replaced = replaced || own.compare(0, name.size(), name) == 0;
      if (!replaced) childEnv.emplace_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : childEnv) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> copy = args;
    std::string name = exe;
    std::vector<char*> argv{name.data()};
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, m_Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, m_Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (posix_spawn(&m_Pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
      m_Pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (m_Pid > 0) {
      ::kill(m_Pid, SIGKILL);
      ::waitpid(m_Pid, nullptr, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Started() const { return m_Pid > 0; }
  pid_t Pid() const { return m_Pid; }
  // The exit code; -1 when it has not ended within the seconds or died of a signal.
  int Wait(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (m_Pid > 0) {
      int status = 0;
      if (::waitpid(m_Pid, &status, WNOHANG) == m_Pid) {
        m_Pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (std::chrono::steady_clock::now() > end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }
  void Signal(int sig) {
    if (m_Pid > 0) ::kill(m_Pid, sig);
  }
  std::string Out() const { return ReadWholeFile(m_Out); }
  std::string Err() const { return ReadWholeFile(m_Err); }

 private:
  std::string m_Out, m_Err;
  pid_t m_Pid = -1;
};

// What a finished run of a program gave.
struct ProgramRun {
  int exit = -1;  // -1: still running after the time allowed, or killed
  std::string out, err;
};

// Runs exe in the scratch folder with stdinPath as its input, its output in
// the folder's out.txt and err.txt, for at most `seconds`.
inline ProgramRun RunIn(const ScratchDir& dir, const std::string& exe,
                        const std::vector<std::string>& args,
                        const std::string& stdinPath = "/dev/null", double seconds = 60) {
  Program p(exe, args, dir.File("out.txt"), dir.File("err.txt"), stdinPath, dir.Path());
  ProgramRun r;
  r.exit = p.Wait(seconds);
  r.out = p.Out();
  r.err = p.Err();
  return r;
}

// A file of the tests' data folder.
inline std::string TestData(const std::string& name) {
  const char* data = std::getenv("ZELVO_TEST_DATA");
  return std::string(data != nullptr ? data : "tests/data") + "/" + name;
}

}  // namespace zelvo::test
