#include "transport/src_data_hex_file.h"

#include <cstring>

CSrcDataHexFile::CSrcDataHexFile(CSrcMeas* owner, std::string name)
    : CSrcDataLineFile(owner, std::move(name)) {}

bool CSrcDataHexFile::TakeLine(std::string_view line) {
  const int type = m_Data.ParseHexLine(line.data(), static_cast<int>(line.size()));
  if (type == 255) {
    char text[CData::kUserTextCapacity + 2];
    const std::size_t n = std::strlen(m_Data.userText);
    std::memcpy(text, m_Data.userText, n);
    text[n] = '\n';
    text[n + 1] = '\0';
    LogLine(text);
    return false;
  }
  if (type < 0) return false;
  if (type == 1) LogLine(m_Data.txText);
  if (m_Data.lineDecoded != 1) return false;
  if (m_Data.mid == 255)
    RunNmeaSideEffects();
  else
    RunBinarySideEffects(false);
  return true;
}
