// CDlgSend: "Send Data", a message typed by the user and sent to the
// receiver through the main or the auxiliary source: as a binary frame, as an
// NMEA sentence with its checksum, or raw as hexadecimal bytes or ASCII text.
// The text can be loaded from and saved to command files (.cmd).
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class CSrcData;
class IPrompt;
class QButtonGroup;
class QCheckBox;
class QPlainTextEdit;

namespace zelvo::gui {

// What the dialog shows when it opens again: the last text, wrapper and
// target sent.
struct SendDataState {
  std::string text;
  int wrapper = 0;  // 0 binary, 1 NMEA, 2 raw hex, 3 raw ASCII
  bool toAux = false;
};

class CDlgSend : public QDialog {
  Q_OBJECT
 public:
  // main and aux may be null; state is updated on a successful Send.
  CDlgSend(IPrompt& prompt, CSrcData* main, CSrcData* aux, SendDataState& state,
           QWidget* parent = nullptr);

  // Asks for a command file name (save: for writing); empty when cancelled.
  // Replaceable so that tests need no file dialog.
  using FileChooser = std::function<QString(QWidget* parent, bool save)>;
  void SetFileChooser(FileChooser chooser) { m_Choose = std::move(chooser); }

  void accept() override;
  void Load();
  void Save();

 private:
  void Message(const std::string& text);

  IPrompt& m_Prompt;
  CSrcData* m_Main;
  CSrcData* m_Aux;
  SendDataState& m_State;
  FileChooser m_Choose;
  QPlainTextEdit* m_Text;
  QButtonGroup* m_Wrapper;
  QCheckBox* m_ToAux;
};

}  // namespace zelvo::gui
