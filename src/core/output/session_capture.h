// The raw capture of a live session: every chunk the sources receive, kept
// in a temporary file of the program's own while it passes on to the log,
// so that a session bundle can hold the bytes as they came.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/host.h"

namespace zelvo {

class CSessionCapture : public ILogSink {
 public:
  // The most the copy keeps of a session; what comes after is not kept.
  static constexpr std::uint64_t kDefaultLimit = std::uint64_t{2} << 30;  // 2 GiB

  explicit CSessionCapture(ILogSink& log) : m_Log(log) {}
  ~CSessionCapture() override;
  CSessionCapture(const CSessionCapture&) = delete;
  CSessionCapture& operator=(const CSessionCapture&) = delete;

  // A new session: what was kept is dropped.
  void Restart();
  // The copy so far, written out; "" when nothing was received. False when
  // writing the copy failed (the disk is full): it is incomplete.
  bool Flush();
  const std::string& Path() const { return m_Path; }
  bool Failed() const { return m_Failed; }
  // The copy reached its limit and holds only the session's beginning.
  bool Cut() const { return m_Cut; }
  void SetLimit(std::uint64_t bytes) { m_Limit = bytes; }
  std::uint64_t Limit() const { return m_Limit; }
  // Called once per session when the copy is cut (on the receiving thread).
  void SetOnCut(std::function<void()> onCut) { m_OnCut = std::move(onCut); }
  std::uint64_t Bytes() const { return m_Bytes; }
  // When the session began, seconds since 1970.
  std::int64_t StartedUtc() const { return m_Started; }

  // The log, passed on.
  void WriteMessage(const CData& message, const std::uint8_t* frame, int frameLength) override {
    m_Log.WriteMessage(message, frame, frameLength);
  }
  void WriteTx(const std::uint8_t* bytes, int length, bool aux) override {
    m_Log.WriteTx(bytes, length, aux);
  }
  bool WriteLine(const char* text) override { return m_Log.WriteLine(text); }
  void WriteRawData(const std::uint8_t* bytes, int length) override;
  bool LogMainToAux() const override { return m_Log.LogMainToAux(); }
  bool LogAuxToMain() const override { return m_Log.LogAuxToMain(); }

 private:
  void Drop();

  ILogSink& m_Log;
  std::FILE* m_File = nullptr;
  std::string m_Path;
  std::uint64_t m_Bytes = 0;
  bool m_Failed = false;
  bool m_Cut = false;
  std::uint64_t m_Limit = kDefaultLimit;
  std::function<void()> m_OnCut;
  std::int64_t m_Started = 0;
};

}  // namespace zelvo
