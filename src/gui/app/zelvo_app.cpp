#include "app/zelvo_app.h"

#include "app/main_frame.h"
#include "app/qt_prompt.h"
#include "output/log_file.h"
#include "platform/prompt.h"
#include "platform/timer.h"
#include "settings/settings.h"
#include "transport/port_names.h"

namespace zelvo::gui {

CZelvoDemoApp::CZelvoDemoApp()
    : m_OwnPrompt(std::make_unique<CQtPrompt>()), m_Prompt(m_OwnPrompt.get()) {
  m_Ports = [] {
    std::vector<std::string> names;
    for (const PortInfo& p : EnumerateSerialPorts()) names.push_back(p.path);
    return std::optional<std::vector<std::string>>(std::move(names));
  };
}

CZelvoDemoApp::~CZelvoDemoApp() {
  ExitInstance();
}

CLogFile& CZelvoDemoApp::Log() {
  return CLogFile::Instance();
}

bool CZelvoDemoApp::InitInstance(const std::string& iniPath, bool askDataSource) {
  CTimerTable::SetPrompt(m_Prompt);
  m_Ini = std::make_unique<CIniFile>(iniPath);
  // Before anything else reads the file: the Note, and a reset when the file
  // is of another version.
  PrepareIniFile(*m_Ini, m_Prompt);

  m_Frame = std::make_unique<CMainFrame>(*this);
  m_Frame->RestorePlacement();
  m_Frame->ShowAsPlaced();

  if (askDataSource) {
    m_Frame->DataSourceCommand();
  } else {
    // The caller has put the data-source settings in place already.
    m_SourceConfirmed = true;
    m_Frame->NewDocumentWithFlaggedViews();
  }
  m_Frame->RebuildDrMenu();
  return true;
}

void CZelvoDemoApp::ExitInstance() {
  if (m_Frame) {
    m_Frame->Shutdown();
    m_Frame.reset();
  }
  CTimerTable::SetPrompt(nullptr);
}

}  // namespace zelvo::gui
