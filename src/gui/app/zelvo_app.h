// CZelvoDemoApp: the application object. It owns the settings file, the
// target software, the prompt and the main window, and runs the start-up.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/target_software.h"
#include "settings/inifile.h"
#include "transport/src_meas.h"

class CLogFile;
class IPrompt;

namespace zelvo::gui {

class CMainFrame;

// The system's serial ports, or nothing when they cannot be listed (the Data
// Source Setup dialog then keeps its fixed lists).
using PortEnumerator = std::function<std::optional<std::vector<std::string>>()>;

class CZelvoDemoApp {
 public:
  static constexpr char kVersion[] = "3.88";

  CZelvoDemoApp();
  ~CZelvoDemoApp();
  CZelvoDemoApp(const CZelvoDemoApp&) = delete;
  CZelvoDemoApp& operator=(const CZelvoDemoApp&) = delete;

  // Replacements for tests and the demo; set before InitInstance.
  void SetPrompt(IPrompt* prompt) { m_Prompt = prompt; }
  void SetSourceFactory(CSrcMeas::Factory factory) { m_Factory = std::move(factory); }
  void SetPortEnumerator(PortEnumerator ports) { m_Ports = std::move(ports); }

  // The start-up: prepares the settings file at iniPath, creates and shows
  // the main window, runs the Data Source command (with its dialog unless
  // askDataSource is false, when the stored settings count as confirmed) and
  // rebuilds the ZelvoDR menu. False when the main window could not be made.
  bool InitInstance(const std::string& iniPath, bool askDataSource = true);

  CIniFile& Ini() { return *m_Ini; }
  IPrompt& Prompt() { return *m_Prompt; }
  CTargetSoftware& Target() { return m_Target; }
  CLogFile& Log();
  CMainFrame* MainFrame() const { return m_Frame.get(); }
  const CSrcMeas::Factory& SourceFactory() const { return m_Factory; }
  const PortEnumerator& Ports() const { return m_Ports; }

  // Whether the data-source settings were confirmed in this run.
  bool SourceConfirmed() const { return m_SourceConfirmed; }
  void SetSourceConfirmed() { m_SourceConfirmed = true; }

  // Tears the main window down (keeps the settings).
  void ExitInstance();

 private:
  std::unique_ptr<CIniFile> m_Ini;
  std::unique_ptr<IPrompt> m_OwnPrompt;
  IPrompt* m_Prompt = nullptr;
  CTargetSoftware m_Target;
  CSrcMeas::Factory m_Factory;
  PortEnumerator m_Ports;
  std::unique_ptr<CMainFrame> m_Frame;
  bool m_SourceConfirmed = false;
};

}  // namespace zelvo::gui
