// NMEA sentences made from the current message of the store.
#include "messages/cdata.h"
#include "messages/nmea.h"

int CData::MakeNmea(char* buffer, std::size_t size) const {
  if (buffer == nullptr || size == 0) return 0;
  buffer[0] = '\0';
  std::size_t length = 0;
  if (mid == 41) {
    length = ZelvoProtocolLib::AppendGeodNavSentences(geodNav, buffer, size, 0);
  } else if (mid == 4) {
    length = ZelvoProtocolLib::AppendGsvSentences(measTracker, buffer, size, 0);
  }
  return static_cast<int>(length);
}
