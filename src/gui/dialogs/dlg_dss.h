// CDlgDSS: "Data Source Setup". Chooses where the next data source reads
// from (a serial port or a "TCP:" address, a recorded file, or random test
// data), the auxiliary serial source and the virtual serial port. It reads
// and writes only the DataSrc section.
#pragma once

#include <QDialog>
#include <string>

#include "app/zelvo_app.h"

class CIniFile;
class IPrompt;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zelvo::gui {

// The dialog's values, as it reads and stores them.
struct DssValues {
  int src = 0;  // 0 serial port, 1 file, 2 random
  std::string serPort = "COM1";
  std::string serBaud = "57600";
  std::string serSbit = "1";
  std::string hwfc;  // empty when the key is absent
  std::string fileName;
  std::string fileType = "Binary";
  // The recording's format: "Auto" (told from the content), "Binary", "Hex"
  // or "Text".
  std::string fileFormat = "Auto";
  int useAuxSrc = 0;
  std::string auxSerPort = "COM2";
  std::string auxSerBaud = "115200";
  int createVsp = 0;
  std::string vspPort;

  void Load(const CIniFile& ini);
  // Writes every key in the dialog's order, in one replacement of the file.
  bool Store(CIniFile& ini) const;
};

class CDlgDSS : public QDialog {
  Q_OBJECT
 public:
  static constexpr char kNeedPort[] =
      "A serial port is required to load measured data from a serial connection. Return to data "
      "source setup.";
  static constexpr char kNeedBaud[] =
      "A baud rate is required to load measured data from a serial connection. Return to data "
      "source setup.";
  static constexpr char kNeedFile[] = "A file name is required to load measured data from a file.";
  static constexpr char kCannotOpenFile[] = "A problem occurred with opening the specified file.";
  static constexpr char kNeedFileType[] =
      "A file type is required to load measured data from a file.";

  CDlgDSS(CIniFile& ini, IPrompt& prompt, const PortEnumerator& ports, QWidget* parent = nullptr);

  // The first start's Cancel: reads every key and stores it back as OK would.
  static void LoadAndStore(CIniFile& ini);

  // The values the controls show now.
  DssValues Values() const;

  void accept() override;

 private:
  void FillLists(const PortEnumerator& ports);
  void ShowValues();
  void ApplyEnableRules();
  void Browse();

  CIniFile& m_Ini;
  IPrompt& m_Prompt;
  DssValues m_Loaded;

  QButtonGroup* m_Kind;
  QRadioButton* m_Serial;
  QRadioButton* m_File;
  QRadioButton* m_Random;
  QComboBox* m_Port;
  QLabel* m_BaudLabel;
  QComboBox* m_Baud;
  QComboBox* m_StopBits;
  QComboBox* m_Hwfc;
  QLineEdit* m_FileName;
  QPushButton* m_Browse;
  QLabel* m_FormatLabel;
  QComboBox* m_Format;
  QCheckBox* m_UseAux;
  QComboBox* m_AuxPort;
  QComboBox* m_AuxBaud;
  QCheckBox* m_CreateVsp;
  QComboBox* m_VspPort;
  QLabel* m_VspLink;  // where other programs open the virtual port
  QComboBox* m_Protocol;
};

}  // namespace zelvo::gui
