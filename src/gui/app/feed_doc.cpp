/*
 * Implements the document that sits between the measured-data source and the views. The
 * constructor hands the source a copy of the services with this document as its sink, so every
 * notification, text and status call from the source comes back here. Some of those go to the
 * views through UpdateAllViews with a hint; the rest go to the main frame. While the source is
 * open, the document also runs the program-wide NMEA output: a virtual port and a TCP server,
 * fitted to the stored settings, with a one-second timer that polls the output and refreshes a
 * status-bar pane. The view list and the closing flags decide when the frame is told that the
 * document closes.
 */
#include "app/feed_doc.h"

#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/main_frame.h"
#include "messages/cdata.h"
#include "platform/prompt.h"
#include "settings/settings.h"
#include "views/view.h"

namespace zelvo::gui {

// Function-local static, built on its first call. Every document gets the same publisher, so the
// port, the server and their state outlive any one document.
CNmeaPublisher& ProgramNmeaOutput() {
  static CNmeaPublisher publisher;
  return publisher;
}

// The services are taken by copy, and the document and NMEA fields are filled in before CSrcMeas
// is built, so the source's copy already points back here. SetFactory is called only for a
// non-empty factory.
CFeedDoc::CFeedDoc(CMainFrame& frame, SourceServices services, const CSrcMeas::Factory& factory)
    : m_Frame(frame), m_Services(services) {
  m_Services.document = this;
  m_Services.nmea = &ProgramNmeaOutput();
  m_Src = std::make_unique<CSrcMeas>(m_Services);
  if (factory) m_Src->SetFactory(factory);
}

// m_Closing is set first, so a RemoveView reached during teardown cannot report the closing to the
// frame again. CloseSource does nothing when the source is not open. The timer has no Qt parent,
// so it is deleted here.
CFeedDoc::~CFeedDoc() {
  m_Closing = true;
  CloseSource();
  for (CView* v : m_Views) v->DetachDocument();
  delete m_NmeaTimer;
}

// A view already listed is not added twice. Any added view clears the keep flag, so losing the
// last view closes the document again.
void CFeedDoc::AddView(CView* view) {
  if (std::find(m_Views.begin(), m_Views.end(), view) == m_Views.end()) m_Views.push_back(view);
  m_KeepWithoutViews = false;
}

// The frame is told only once: m_Closing is set before the call. While KeepWithoutViews holds
// (Close All, or No to the last-view question), the list may become empty without closing
// anything.
void CFeedDoc::RemoveView(CView* view) {
  m_Views.erase(std::remove(m_Views.begin(), m_Views.end(), view), m_Views.end());
  if (m_Views.empty() && !m_Closing && !m_KeepWithoutViews) {
    m_Closing = true;
    m_Frame.OnDocumentClosing(this);
  }
}

void CFeedDoc::UpdateAllViews(int hint, CData* store) {
  // A view may not add or remove views while it is updated; a copy of the
  // list keeps the loop safe all the same.
  const std::vector<CView*> views = m_Views;
  for (CView* v : views) v->OnUpdate(hint, store);
}

// Settings fall back to their defaults when there is no ini. m_Open is set before m_Src->Open so
// that, on failure, CloseSource passes its guard and also shuts the NMEA output that was opened
// just before.
bool CFeedDoc::OpenSource() {
  CDataSrcSettings ds;
  if (m_Services.ini != nullptr) ds.Load(*m_Services.ini);
  OpenNmeaOutput(ds);
  UpdateAllViews(kHintSourceOpened, nullptr);
  m_Open = true;
  if (!m_Src->Open()) {
    CloseSource();
    return false;
  }
  return true;
}

// Idempotent: a second call, or a call before any open, returns at the guard.
void CFeedDoc::CloseSource() {
  if (!m_Open) return;
  m_Open = false;
  m_Src->Close();
  CloseNmeaOutput();
}

// Does nothing while closed. Running OpenNmeaOutput again leaves a port or server that already
// matches the settings untouched.
void CFeedDoc::ApplyOutputSettings() {
  if (!m_Open) return;
  CDataSrcSettings ds;
  if (m_Services.ini != nullptr) ds.Load(*m_Services.ini);
  OpenNmeaOutput(ds);
}

// Brings the outputs into line with the settings. A port is closed when the virtual port is
// switched off or its link changes, and opened when it is wanted but closed. The server is closed
// when disabled or moved, and started when enabled but idle. A failure is logged and a warning box
// is shown.
void CFeedDoc::OpenNmeaOutput(const CDataSrcSettings& ds) {
  CNmeaPublisher& nmea = ProgramNmeaOutput();
  // "COMn" (1..19) or a path names the link of the pseudo-terminal.
  const std::string link = ds.createVsp != 0 ? CVirtualPort::LinkPathFor(ds.vspPort) : "";
  if (nmea.Port().IsOpen() && (ds.createVsp == 0 || nmea.Port().LinkPath() != link))
    nmea.Port().Close();
  if (ds.createVsp != 0 && !nmea.Port().IsOpen()) {
    std::string error;
    // An empty link with the virtual port switched on counts as a bad port name, and the log line
    // says which names are accepted.
    if (link.empty() || !nmea.Port().Open(link, &error)) {
      if (m_Services.log != nullptr) {
        const std::string line = "ZelvoDemo::Virtual port " + ds.vspPort + ": " +
                                 (link.empty() ? "use COM1 to COM19 or a path" : error) + "\n";
        m_Services.log->WriteLine(line.c_str());
      }
      if (m_Services.prompt != nullptr)
        m_Services.prompt->MessageBox("Creation of virtual port failed.", kAppCaption,
                                      IPrompt::kOk | IPrompt::kIconWarning);
    }
  }
  CNmeaServerSettings server;
  if (m_Services.ini != nullptr) server.Load(*m_Services.ini);
  CNmeaServer& listener = nmea.Server();
  if (listener.IsListening() && (server.enabled == 0 || listener.Address() != server.address ||
                                 listener.Port() != server.port))
    listener.Close();
  if (server.enabled != 0 && !listener.IsListening()) {
    std::string error;
    if (!listener.Listen(server.address, server.port, &error) && m_Services.prompt != nullptr) {
      const std::string text = "The NMEA TCP server could not start:\n" + error;
      m_Services.prompt->MessageBox(text.c_str(), kAppCaption,
                                    IPrompt::kOk | IPrompt::kIconWarning);
    }
  }
  // The timer is made lazily, once, and restarted at 1000 ms while either output is live;
  // otherwise it is only stopped.
  if (nmea.Port().IsOpen() || listener.IsListening()) {
    if (m_NmeaTimer == nullptr) {
      m_NmeaTimer = new QTimer;
      QObject::connect(m_NmeaTimer, &QTimer::timeout, [this] {
        ProgramNmeaOutput().Poll();
        ShowNmeaStatus();
      });
    }
    m_NmeaTimer->start(1000);
  } else if (m_NmeaTimer != nullptr) {
    m_NmeaTimer->stop();
  }
  // Refreshes the pane now rather than at the next tick, so a stop or a failure shows at once.
  ShowNmeaStatus();
}

// Closes both outputs whatever the settings say. The timer is stopped but kept for the next open.
void CFeedDoc::CloseNmeaOutput() {
  if (m_NmeaTimer != nullptr) m_NmeaTimer->stop();
  CNmeaPublisher& nmea = ProgramNmeaOutput();
  nmea.Port().Close();
  nmea.Server().Close();
  ShowNmeaStatus();
}

void CFeedDoc::ShowNmeaStatus() {
  // A pane of its own at the right of the status bar, shown while there is
  // something to show.
  QStatusBar* bar = m_Frame.statusBar();
  // The pane is found by its object name. It is created only when there is text, so a program that
  // never has NMEA output gets no pane, and an empty text only hides it.
  auto* pane = bar->findChild<QLabel*>(QStringLiteral("nmeaPane"));
  const QString text = QString::fromStdString(ProgramNmeaOutput().StatusText());
  if (pane == nullptr) {
    if (text.isEmpty()) return;
    pane = new QLabel(bar);
    pane->setObjectName(QStringLiteral("nmeaPane"));
    bar->addPermanentWidget(pane);
  }
  pane->setText(text);
  pane->setVisible(!text.isEmpty());
}

void CFeedDoc::SetPause(bool pause) {
  m_Src->SetPause(pause);
}

bool CFeedDoc::SendData(const std::uint8_t* payload, int length) {
  CSrcData* main = m_Src->MainSource();
  // False when the source is closed, has no main source, or the main source is not of the serial
  // family.
  if (!m_Open || main == nullptr || !main->IsSerialFamily()) return false;
  return main->SendData(payload, length);
}

// Message updates reach the views only while the source is open. A restart restarts the source
// before the views get the settings hint. Codes not handled here are ignored.
void CFeedDoc::OnNotification(int code, CData* store) {
  switch (code) {
    case kNotifyMessage:
      if (m_Open) UpdateAllViews(kHintMessage, store);
      break;
    case kNotifySourceRestart:
      m_Src->Restart();
      UpdateAllViews(kHintSettings, nullptr);
      break;
    case kNotifyViewsHint4:
      UpdateAllViews(kHintOther, store);
      break;
    default:
      break;
  }
}

// End of data, data arrival and collection completion go to the frame's Post methods, which act
// after the source's delivery returns. Every other code goes to OnNotification.
void CFeedDoc::Notify(int code, CData* store) {
  switch (code) {
    case kNotifyEndOfData:
      m_Frame.PostEndOfData();
      break;
    case kNotifyDataArrived:
      m_Frame.PostDataArrived();
      break;
    case kNotifyAlmanacDone:
    case kNotifyEphemerisDone:
      m_Frame.PostCollectionDone(code);
      break;
    default:
      OnNotification(code, store);
      break;
  }
}

void CFeedDoc::UpdateViews(int hint, CData* store) {
  UpdateAllViews(hint, store);
}

// One store is made on first use and reused, so each call overwrites the previous text before the
// views are updated. A null text gives length 0.
void CFeedDoc::ReportText(const char* text) {
  if (!m_TextStore) m_TextStore = std::make_unique<CData>();
  CData& d = *m_TextStore;
  d.mid = 255;
  d.SetTextSource(-1);
  d.SetText(text, text != nullptr ? static_cast<int>(std::strlen(text)) : 0);
  UpdateAllViews(kHintMessage, &d);
}

void CFeedDoc::SetStatusText(const char* text) {
  m_Frame.SetStatusText(text);
}
void CFeedDoc::ShowStatusMessage(const char* text) {
  m_Frame.statusBar()->showMessage(QString::fromLocal8Bit(text != nullptr ? text : ""));
}
void CFeedDoc::RefreshTitle() {
  m_Frame.RefreshTitle();
}
void CFeedDoc::NmeaHook() {
  m_Frame.NmeaHook();
}
bool CFeedDoc::NmeaMode() const {
  return m_Frame.NmeaMode();
}
void CFeedDoc::SetNmeaMode(bool on) {
  m_Frame.SetNmeaMode(on);
}
void CFeedDoc::OnSoftwareVersion(const char* text) {
  m_Frame.OnSoftwareVersion(text);
}
bool CFeedDoc::StartTargetDetection() {
  return m_Frame.StartTargetDetection();
}
void CFeedDoc::EndTargetDetectionRequest() {
  m_Frame.EndTargetDetectionRequest();
}
void CFeedDoc::OnDeadReckoningMessage() {
  m_Frame.OnDeadReckoningMessage();
}

}  // namespace zelvo::gui
