#include "messages/catalogue.h"

#include <cstdio>

#include "messages/cdata.h"

// Placeholder tables; the full catalogue replaces them.
const char* const MidShortName[256] = {};
const bool MidInLogFilter[256] = {};

const char* GetMidName(int mid, int /*sid*/) {
  static char unknown[32];
  std::snprintf(unknown, sizeof unknown, "Unknown MID:%d", mid & 0xFF);
  return unknown;
}

int GetMidLabel(const CData& message, char* buffer, std::size_t size) {
  std::snprintf(buffer, size, "%03d (0x%2X) Unknown MID", message.mid, message.mid);
  return 1;
}

const char* GetErrorIdFormat(unsigned /*errorId*/) {
  return "Unknown format: %lx %lx %lx %lx %lx %lx";
}
