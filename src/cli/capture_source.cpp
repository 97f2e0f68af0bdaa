/*
 * Wraps a CCaptureInput as a data source so a raw capture takes the same framing path as a live
 * port. Run pulls blocks from the input and hands each to the framer. The framer calls back into
 * this object's host hooks, which pass logging and decoded messages to the owning CSrcMeas when
 * there is one. Start resets the framer for main or auxiliary use.
 */
#include "capture_source.h"

#include "capture_reader.h"
#include "platform/host.h"
#include "transport/src_meas.h"

CCaptureSource::CCaptureSource(CSrcMeas* owner, zelvo::cli::CCaptureInput& in,
                               std::function<void(long long)> progress)
    : CSrcData(owner, "capture"),
      m_In(in),
      m_Progress(std::move(progress)),
      m_Framer(m_Data, *this) {}

bool CCaptureSource::Run() {
  // The 64 KiB block is in static storage, so every instance and every call shares it.
  static std::uint8_t buffer[1 << 16];
  long long done = 0;
  std::size_t n;
  while ((n = m_In.Read(buffer, sizeof buffer)) > 0) {
    m_Framer.ProcessReceivedData(buffer, static_cast<long>(n));
    done += static_cast<long long>(n);
    if (m_Progress) m_Progress(done);
  }
  // A clean end and a failed read both end the loop with 0 bytes; only ReadFailed tells them
  // apart.
  return !m_In.ReadFailed();
}

// With no owner, or no log in its services, raw data and lines are dropped.
void CCaptureSource::LogRawData(const std::uint8_t* data, int length) {
  if (m_Owner != nullptr && m_Owner->Services().log != nullptr)
    m_Owner->Services().log->WriteRawData(data, length);
}

void CCaptureSource::LogLine(const char* line) {
  if (m_Owner != nullptr && m_Owner->Services().log != nullptr)
    m_Owner->Services().log->WriteLine(line);
}

// With no owner, decoded messages are dropped after framing and side effects.
void CCaptureSource::OnMessage(CData& store, const std::uint8_t* frame, int frameLength) {
  if (m_Owner != nullptr) m_Owner->OnMessage(&store, frame, frameLength);
}
