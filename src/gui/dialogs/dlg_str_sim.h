// CZelvoSTRSim: "Spirent Simulator Setup using TCP Remote Control". Every
// button sends its command to the signal simulator at once, each command on
// a connection of its own (CSTR4500). Nothing is kept: every opening starts
// from the defaults, and nothing goes to the settings file.
#pragma once

#include <QDialog>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "simulator/str4500.h"

class IPrompt;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace zelvo::gui {

class CZelvoSTRSim : public QDialog {
  Q_OBJECT
 public:
  // port: the simulator's remote-control port (tests use their own).
  explicit CZelvoSTRSim(IPrompt& prompt, QWidget* parent = nullptr, int port = CSTR4500::kPort);

  // Chooses the scenario files (the open-file dialog; tests answer here).
  void SetFileChooser(std::function<QStringList()> chooser) { m_ChooseFiles = std::move(chooser); }

  // The buttons.
  void Test();
  void Start();
  void StopRewind();
  void SetBulkLevel();
  void SetLevel();
  void SetOnOff();
  void LoadScenario();

 private:
  // The client for the address and cable loss as typed; nothing (after the
  // message) when the cable loss is not a number.
  std::optional<CSTR4500> Client();
  // A level edit as a number; nothing (after the message) when it is not.
  std::optional<float> Number(QLineEdit* edit);
  std::optional<CSTR4500::Channels> Channels();
  void Send(const std::vector<std::string>& commands);

  IPrompt& m_Prompt;
  int m_Port;
  std::function<QStringList()> m_ChooseFiles;
  QLineEdit* m_Address;
  QLineEdit* m_CableLoss;
  QLineEdit* m_BulkLevel;
  QRadioButton* m_ByChannel;
  QRadioButton* m_BySvid;
  std::array<QComboBox*, CSTR4500::kChannels> m_Svid{};
  std::array<QLineEdit*, CSTR4500::kChannels> m_Level{};
  std::array<QCheckBox*, CSTR4500::kChannels> m_On{};
};

}  // namespace zelvo::gui
