#include "app/feed_doc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/main_frame.h"
#include "messages/cdata.h"
#include "platform/prompt.h"
#include "settings/settings.h"
#include "views/view.h"

namespace zelvo::gui {

CFeedDoc::CFeedDoc(CMainFrame& frame, SourceServices services, const CSrcMeas::Factory& factory)
    : m_Frame(frame), m_Services(services) {
  m_Services.document = this;
  m_Src = std::make_unique<CSrcMeas>(m_Services);
  if (factory) m_Src->SetFactory(factory);
}

CFeedDoc::~CFeedDoc() {
  m_Closing = true;
  CloseSource();
  for (CView* v : m_Views) v->DetachDocument();
}

void CFeedDoc::AddView(CView* view) {
  if (std::find(m_Views.begin(), m_Views.end(), view) == m_Views.end()) m_Views.push_back(view);
}

void CFeedDoc::RemoveView(CView* view) {
  m_Views.erase(std::remove(m_Views.begin(), m_Views.end(), view), m_Views.end());
  if (m_Views.empty() && !m_Closing) {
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

bool CFeedDoc::OpenSource() {
  CDataSrcSettings ds;
  if (m_Services.ini != nullptr) ds.Load(*m_Services.ini);
  if (ds.createVsp != 0) {
    // This build has no virtual serial port yet: none can result.
    if (m_Services.prompt != nullptr)
      m_Services.prompt->MessageBox("Creation of virtual port failed.", kAppCaption,
                                    IPrompt::kOk | IPrompt::kIconWarning);
  }
  UpdateAllViews(kHintSourceOpened, nullptr);
  m_Open = true;
  if (!m_Src->Open()) {
    CloseSource();
    return false;
  }
  return true;
}

void CFeedDoc::CloseSource() {
  if (!m_Open) return;
  m_Open = false;
  m_Src->Close();
}

void CFeedDoc::SetPause(bool pause) {
  m_Src->SetPause(pause);
}

bool CFeedDoc::SendData(const std::uint8_t* payload, int length) {
  CSrcData* main = m_Src->MainSource();
  if (!m_Open || main == nullptr || !main->IsSerialFamily()) return false;
  return main->SendData(payload, length);
}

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

}  // namespace zelvo::gui
