/*
 * Fans received NMEA and sentences built from binary messages out to the virtual port, the TCP
 * server and the optional copy, counting each kind. Emit writes to each outlet in that order, but
 * only while the port is open, the server is listening or the copy is set.
 */
#include "vsp/nmea_publisher.h"

#include "messages/cdata.h"

void CNmeaPublisher::OnBinaryMessage(const CData& store) {
  const std::string_view epoch = m_Builder.Feed(store);
  // An empty text from the builder is neither counted nor written.
  if (epoch.empty()) return;
  ++m_Epochs;
  Emit(epoch.data(), epoch.size());
}

void CNmeaPublisher::OnSentence(const std::uint8_t* sentence, int length) {
  if (sentence == nullptr || length <= 0) return;
  ++m_Passed;
  Emit(reinterpret_cast<const char*>(sentence), static_cast<std::size_t>(length));
}

void CNmeaPublisher::Emit(const char* data, std::size_t length) {
  if (m_Port.IsOpen()) m_Port.Write(data, length);
  if (m_Server.IsListening()) m_Server.Write(data, length);
  if (m_Copy) m_Copy(data, length);
}

std::string CNmeaPublisher::StatusText() const {
  std::string text;
  if (m_Port.IsOpen()) text = m_Port.LinkPath();
  if (m_Server.IsListening()) {
    if (!text.empty()) text += ", ";
    text += "TCP " + m_Server.Address() + ":" + std::to_string(m_Server.Port()) + " (" +
            std::to_string(m_Server.Clients()) +
            (m_Server.Clients() == 1 ? " client)" : " clients)");
  }
  return text.empty() ? text : "NMEA out: " + text;
}
