// CPollDrCommands: Poll > Ephemeris State and the Bluetooth polls (with the
// Poll BT Paired Device dialog), and the ZelvoDR menu: its dialogs and its
// polls. The dialogs fill and check the command's parameters, the core builds
// the bytes, and they go to the main source when it is a serial-family
// source. A poll then opens the Response view.
#pragma once

#include "commands/command_types.h"

namespace zelvo::gui {

class CMainFrame;

class CPollDrCommands {
 public:
  explicit CPollDrCommands(CMainFrame& frame) : m_Frame(frame) {}

  // Runs the command; false when it is not one of these.
  bool Run(int commandId);

 private:
  bool Send(const Payload& payload);
  // Sends, then opens the Response view if it is not open.
  void Poll(const Payload& payload);
  void GenericSensorParameters();

  CMainFrame& m_Frame;
};

}  // namespace zelvo::gui
