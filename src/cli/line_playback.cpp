/*
 * Reads a hex-dump recording or a text log through one of the program's playback sources, chosen
 * by format. It pumps the file one step after another until the source closes or yields nothing,
 * reporting progress by byte position. Open must succeed before Run, which closes the file when
 * done. The source's link counters then give the statistics and, through NoMessageReason, a
 * one-line reason when no message came.
 */
#include "line_playback.h"

#include <cstdio>

#include "monitor/link_report.h"
#include "transport/src_data_file.h"
#include "transport/src_data_hex_file.h"

CLinePlayback::CLinePlayback(CSrcMeas& owner, std::string path, zelvo::CaptureFormat format)
    : m_Format(format) {
  // Any format other than kHexDump uses the plain file source.
  if (format == zelvo::CaptureFormat::kHexDump)
    m_Source = std::make_unique<CSrcDataHexFile>(&owner, std::move(path));
  else
    m_Source = std::make_unique<CSrcDataFile>(&owner, std::move(path));
}

CLinePlayback::~CLinePlayback() = default;

bool CLinePlayback::Open() {
  // Only a return of 1 counts as opened.
  return m_Source->Open("") == 1;
}

void CLinePlayback::Run(const std::function<void(long long)>& progress) {
  // Both sources made in the constructor are used here as CSrcDataLineFile.
  auto* file = static_cast<CSrcDataLineFile*>(m_Source.get());
  // The loop ends when the source closes the file or Pump returns null.
  while (file->IsOpen() && file->Pump() != nullptr)
    if (progress) progress(file->Position());
  // A final report brings the progress to the end position even when no step reported it.
  if (progress) progress(file->Position());
  file->Close();
}

const zelvo::CLinkCounters& CLinePlayback::Counters() const {
  return *m_Source->LinkCounters();
}

std::string CLinePlayback::NoMessageReason() const {
  const zelvo::LinkTotals& t = Counters().Totals();
  if (t.Messages() > 0) return {};
  // Damaged frames or lines say more than the count of lines.
  if (t.Faults() > 0) return zelvo::NoMessageReason(t);
  // snprintf cuts the text at 159 characters, so an overlong reason is truncated, not overrun.
  char text[160];
  std::snprintf(text, sizeof text, "no message: no line of the %s (%llu bytes) holds a message",
                zelvo::CaptureFormatWords(m_Format), static_cast<unsigned long long>(t.bytes));
  return text;
}
