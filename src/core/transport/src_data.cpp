#include "transport/src_data.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "output/collection.h"
#include "platform/host.h"
#include "transport/src_meas.h"

CSrcData::CSrcData(CSrcMeas* owner, std::string name)
    : m_Owner(owner), m_Store(new CData()), m_Data(*m_Store), m_Name(std::move(name)) {}

CSrcData::~CSrcData() = default;

int CSrcData::Open(const char* name) {
  if (name != nullptr && name[0] != '\0') m_Name = name;
  return 1;
}

void CSrcData::Start(bool /*isAux*/) {}
int CSrcData::Close() {
  return 1;
}
CData* CSrcData::Pump() {
  return nullptr;
}
void CSrcData::Restart() {}
const std::string& CSrcData::NoMessageWarning() const {
  static const std::string kNone;
  return kNone;
}
bool CSrcData::SendData(const std::uint8_t*, int) {
  return false;
}
bool CSrcData::SendNMEAData(const char*, int) {
  return false;
}

void CSrcData::LogLine(const char* text) {
  if (m_Owner != nullptr && m_Owner->Services().log != nullptr)
    m_Owner->Services().log->WriteLine(text);
}

void CSrcData::RunBinarySideEffects(bool live) {
  IDocumentSink* doc = m_Owner != nullptr ? m_Owner->Services().document : nullptr;
  char line[128];

  // 1. The receiver's OkToSend state may release held commands.
  if (live) OkToSendModeCheck();

  // 2. A message without a decoder: shown as an error text (live data while
  //    the display runs), always logged.
  if (m_Data.lastWasUnknown) {
    if (live && doc != nullptr && m_Owner != nullptr && !m_Owner->Paused()) {
      m_Data.ShowAsErrorText(m_Data.unknownText, static_cast<int>(std::strlen(m_Data.unknownText)),
                             [doc](CData& store) { doc->UpdateViews(kHintMessage, &store); });
    }
    static char line2[CData::kUnknownTextCapacity + 2];
    std::snprintf(line2, sizeof line2, "%s\n", m_Data.unknownText);
    LogLine(line2);
  }

  zelvo::CollectionStore& collection = zelvo::CollectionStore::Instance();
  switch (m_Data.mid) {
    case 18:  // 3. OkToSend
      std::snprintf(line, sizeof line, "OkToSend: %s\n", m_Data.okToSend.ok ? "TRUE" : "FALSE");
      LogLine(line);
      if (live) SetOkToSend(m_Data.okToSend.ok != 0);
      break;
    case 14: {  // 4. Almanac: SV 1 clears the table, SV 32 completes it
      const int sv = m_Data.almanac.svid;
      if (sv >= 1 && sv <= zelvo::CollectionStore::kSatellites) {
        if (sv == 1) std::memset(collection.almanac, 0, sizeof collection.almanac);
        for (int w = 0; w < 14; ++w)
          collection.almanac[sv - 1][w] = static_cast<std::int16_t>(m_Data.almanac.word[w]);
        if (sv == 32 && !collection.pendingAlmanacPath.empty() && doc != nullptr)
          doc->Notify(kNotifyAlmanacDone, nullptr);
      }
      break;
    }
    case 15: {  // 5. Ephemeris
      const int sv = m_Data.ephemeris.svid;
      if (sv >= 1 && sv <= zelvo::CollectionStore::kSatellites) {
        std::snprintf(line, sizeof line, "ZelvoDemo: Ephemeris data rec'd SVID:%d\n", sv);
        LogLine(line);
        for (int w = 0; w < 45; ++w) collection.ephemeris[sv - 1][w] = m_Data.ephemeris.word[w];
      } else {
        LogLine("ZelvoDemo: Ephemeris Data contains invalid SVID\n");
      }
      break;
    }
    case 6:  // 8. The version text drives target-software detection.
      if (doc != nullptr) doc->OnSoftwareVersion(m_Data.swVersion);
      break;
    case 48:   // Dead-reckoning output and input: only that family
    case 172:  // sends them.
      if (doc != nullptr) doc->OnDeadReckoningMessage();
      break;
    default:
      break;
  }
  // 6. The receiver's map-matching feedback is answered.
  if (live && m_Owner != nullptr && m_Data.mid == 172 && m_Data.sid == 80)
    m_Owner->AnswerMapMatchingFeedback(m_Data.drInMmfStatus);
  // 7. Dead-reckoning replies go to the command dialogs.
  if (m_Owner != nullptr) m_Owner->OnBinaryReply(m_Data, live);
  // What the receiver says of itself, for the dialogs that open on it.
  if (live && m_Owner != nullptr && m_Owner->MainSource() == this) m_Owner->OnMainMessage(m_Data);

  // 9. Binary data ends NMEA mode.
  if (doc != nullptr) doc->SetNmeaMode(false);
}

void CSrcData::RunNmeaSideEffects() {
  IDocumentSink* doc = m_Owner != nullptr ? m_Owner->Services().document : nullptr;
  // 1. The first sentence after binary data (not from the auxiliary port).
  if (m_Data.TextSource() != -2 && doc != nullptr && !doc->NmeaMode()) {
    doc->NmeaHook();
    doc->SetNmeaMode(true);
  }
  // 2. The receiver's OkToSend sentence is only logged.
  if (m_Data.textLen >= 8 && strncasecmp(m_Data.text, "$ROVA150", 8) == 0) {
    zelvo::ParseOkToSendSentence(m_Data, m_Data.text, m_Data.textLen);
    char line[64];
    std::snprintf(line, sizeof line, "OkToSend: %s\n", m_Data.okToSend.ok ? "TRUE" : "FALSE");
    LogLine(line);
  }
}
