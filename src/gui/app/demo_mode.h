// CDemoMode: the built-in default (`zelvodemo --demo`). It starts the
// simulated receiver in-process on a free loopback TCP port, writes a
// settings file of its own (never the user's) that points the data source at
// it and flags the text views, and after start-up opens the source and a log
// file at once.
#pragma once

#include <memory>
#include <string>

namespace zelvosim {
class RxSimulator;
struct SimOptions;
}  // namespace zelvosim

namespace zelvo::gui {

class CZelvoDemoApp;

class CDemoMode {
 public:
  CDemoMode();
  ~CDemoMode();
  CDemoMode(const CDemoMode&) = delete;
  CDemoMode& operator=(const CDemoMode&) = delete;

  // Prepares the folder (dir, or a folder of the user's cache when empty),
  // the settings file and the log file, and starts the simulator. False with
  // Error() set when that fails. options: the simulated receiver's (null:
  // its defaults).
  bool Prepare(const std::string& dir = {}, const zelvosim::SimOptions* options = nullptr);
  // After the start-up: opens the data source and the log, and polls the
  // receiver's software version.
  void Start(CZelvoDemoApp& app);
  void Stop();

  const std::string& Error() const { return m_Error; }
  const std::string& Folder() const { return m_Folder; }
  const std::string& IniPath() const { return m_IniPath; }
  const std::string& LogPath() const { return m_LogPath; }
  int Port() const;

  // The folder the demo uses when none is given.
  static std::string DefaultFolder();
  // The OpenViews text of the demo: the Debug, Response, Output and Error
  // views.
  static constexpr char kOpenViews[] = "00011110000000000000";

 private:
  std::unique_ptr<zelvosim::RxSimulator> m_Sim;
  std::string m_Error;
  std::string m_Folder;
  std::string m_IniPath;
  std::string m_LogPath;
};

}  // namespace zelvo::gui
