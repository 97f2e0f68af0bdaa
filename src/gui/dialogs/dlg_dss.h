// CDlgDSS: "Data Source Setup". Chooses where the next data source reads
// from (a serial port, a receiver's TCP server, a receiver that gpsd owns, a
// recorded file, or random test data), the auxiliary serial source and the virtual serial port. It
// reads and writes only the DataSrc section. "Connect" stores the settings
// and asks for the source to be opened; "Save" only stores them.
#pragma once

#include <QDialog>
#include <optional>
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
class QSpinBox;

namespace zelvo::gui {

// The dialog's values, as it reads and stores them.
struct DssValues {
  int src = 0;  // 0 serial port (or TCP or gpsd, by the port text), 1 file, 2 random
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

  // defaultPort: the port text when the settings name none.
  void Load(const CIniFile& ini, const std::string& defaultPort = "COM1");
  // Writes every key in the dialog's order, in one replacement of the file.
  bool Store(CIniFile& ini) const;

  bool operator==(const DssValues&) const = default;
};

// The port a first start offers: the first port of the system's list, or
// none when the system has none; "COM1" when the ports cannot be listed.
std::string DefaultSerialPort(const PortEnumerator& ports);

// A "TCP:" port text split into the host (empty for this computer) and the
// port number; nothing for any other text.
struct TcpPortText {
  std::string host;
  int port = 7555;
};
std::optional<TcpPortText> SplitTcpPort(const std::string& serPort);
// The port text of a host (empty for this computer) and port number.
std::string JoinTcpPort(const std::string& host, int port);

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

  // The kinds of source the dialog offers; TCP and gpsd are stored as a
  // serial-port text that begins with "TCP:" or "gpsd://".
  enum Kind { kKindSerial = 0, kKindFile = 1, kKindRandom = 2, kKindTcp = 3, kKindGpsd = 4 };
  // How long asking gpsd for its devices may take.
  static constexpr int kGpsdQueryMs = 1500;

  CDlgDSS(CIniFile& ini, IPrompt& prompt, const PortEnumerator& ports, QWidget* parent = nullptr);

  // The first start's Cancel: reads every key and stores it back as OK would.
  static void LoadAndStore(CIniFile& ini, const PortEnumerator& ports);

  // The values the controls show now, and those the dialog opened with.
  DssValues Values() const;
  const DssValues& LoadedValues() const { return m_Loaded; }

  // Whether the dialog closed through "Connect" (rather than "Save").
  bool ConnectRequested() const { return m_Connect; }
  // Checks and stores, then closes; connect: the source is to be opened.
  void Finish(bool connect);

  // Connect.
  void accept() override;

 private:
  void FillLists(const PortEnumerator& ports);
  void ShowValues();
  void ApplyEnableRules();
  void Browse();
  // Fills the device choice from gpsd's device list.
  void RefreshGpsdDevices();

  CIniFile& m_Ini;
  IPrompt& m_Prompt;
  DssValues m_Loaded;

  QButtonGroup* m_Kind;
  QRadioButton* m_Serial;
  QRadioButton* m_File;
  QRadioButton* m_Random;
  QRadioButton* m_Tcp;
  QComboBox* m_Port;
  QLineEdit* m_TcpHost;
  QSpinBox* m_TcpPort;
  QRadioButton* m_Gpsd;
  QLineEdit* m_GpsdHost;
  QSpinBox* m_GpsdPort;
  QComboBox* m_GpsdDevice;  // empty: gpsd's first device
  QPushButton* m_GpsdRefresh;
  QLineEdit* m_GpsdControl;
  QLabel* m_GpsdNote;  // what gpsd answered
  bool m_GpsdAsked = false;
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
  QPushButton* m_ConnectButton;
  QPushButton* m_SaveButton;
  bool m_Connect = false;
};

}  // namespace zelvo::gui
