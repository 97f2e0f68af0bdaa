// CFeedDoc: the document. It owns the measured-data source, keeps the list
// of its views and updates them with a hint and the decoded-message store. It
// is the source's host: notifications, program texts and the rest reach the
// main window through it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/host.h"
#include "transport/src_meas.h"
#include "vsp/nmea_publisher.h"

class QLabel;
class QTimer;

namespace zelvo::gui {

// The program's NMEA output to other programs (virtual port and TCP
// server). Its snapshots and epoch counter last for the whole run.
CNmeaPublisher& ProgramNmeaOutput();

class CMainFrame;
class CView;

class CFeedDoc : public IDocumentSink {
 public:
  CFeedDoc(CMainFrame& frame, SourceServices services, const CSrcMeas::Factory& factory);
  ~CFeedDoc() override;
  CFeedDoc(const CFeedDoc&) = delete;
  CFeedDoc& operator=(const CFeedDoc&) = delete;

  // Views. When the last view leaves, the document reports to the main
  // window that it closes (unless it is already being closed).
  void AddView(CView* view);
  void RemoveView(CView* view);
  const std::vector<CView*>& Views() const { return m_Views; }
  void UpdateAllViews(int hint, CData* store);
  void SetClosing() { m_Closing = true; }
  // The document (and its source and log) stays when its last view goes,
  // until a view is added again: Close All closes views only.
  void KeepWithoutViews() { m_KeepWithoutViews = true; }
  bool KeptWithoutViews() const { return m_KeepWithoutViews; }

  // Opens the data source from the settings; false when it did not open
  // (the document is then closed again).
  bool OpenSource();
  // Closes the source (only while open).
  void CloseSource();
  bool IsOpen() const { return m_Open; }
  // While open: the virtual port and the NMEA TCP server follow the
  // settings at once (started, stopped or moved; one that is already as set
  // is left alone).
  void ApplyOutputSettings();
  void SetPause(bool pause);
  CSrcMeas& Source() { return *m_Src; }

  // Sends a binary message through the main source; false when the source
  // cannot send.
  bool SendData(const std::uint8_t* payload, int length);

  // A notification of the application's broadcast.
  void OnNotification(int code, CData* store);

  // IDocumentSink
  void Notify(int code, CData* store) override;
  void UpdateViews(int hint, CData* store) override;
  void ReportText(const char* text) override;
  void SetStatusText(const char* text) override;
  void ShowStatusMessage(const char* text) override;
  void RefreshTitle() override;
  void NmeaHook() override;
  bool NmeaMode() const override;
  void SetNmeaMode(bool on) override;
  void OnSoftwareVersion(const char* text) override;
  bool StartTargetDetection() override;
  void EndTargetDetectionRequest() override;
  void OnDeadReckoningMessage() override;

 private:
  CMainFrame& m_Frame;
  SourceServices m_Services;
  std::unique_ptr<CSrcMeas> m_Src;
  std::unique_ptr<CData> m_TextStore;  // program texts shown as MID 255
  std::vector<CView*> m_Views;
  // The virtual port and the NMEA server live while the source is open.
  void OpenNmeaOutput(const CDataSrcSettings& ds);
  void CloseNmeaOutput();
  void ShowNmeaStatus();

  bool m_Open = false;
  bool m_Closing = false;
  bool m_KeepWithoutViews = false;
  QTimer* m_NmeaTimer = nullptr;  // accepts clients, refreshes the status pane
};

}  // namespace zelvo::gui
