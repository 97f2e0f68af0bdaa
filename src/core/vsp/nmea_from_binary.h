// CNmeaFromBinary: the NMEA sentences that the virtual port carries while the
// receiver speaks the binary protocol. It keeps the latest geodetic record
// (MID 41) and tracker record (MID 4) as snapshots and, after every MID 2,
// builds $PQZVGGA, $PQZVGEO, $GPGGA, $GPGSA and $GPRMC from them, and every
// fifth time also the $GPGSV set. The snapshots and the epoch counter keep
// their values across reconnections. Nothing is allocated per message.
#pragma once

#include <cstddef>
#include <string_view>

#include "messages/records.h"

class CData;

class CNmeaFromBinary {
 public:
  // Room for the five sentences and three GSV sentences, with a wide margin.
  static constexpr std::size_t kCapacity = 2048;
  static constexpr int kGsvEpochs = 5;

  // Takes the store's current message: MID 41 and MID 4 replace their
  // snapshot; MID 2 returns the sentences of this epoch, each ending in
  // "*hh\r\n". Every other message returns an empty text. The text stays
  // valid until the next call.
  std::string_view Feed(const CData& store);

  void SetGeodNav(const zelvo::GeodNavRecord& record) { m_Geod = record; }
  void SetTracker(const zelvo::MeasTrackerRecord& record) { m_Tracker = record; }
  // One epoch: the sentences built from the snapshots as they are now.
  std::string_view BuildEpoch();

  int EpochCounter() const { return m_Epoch; }

 private:
  // Appends "$" + body + "*hh\r\n" when the whole sentence fits.
  void Sentence(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void AppendGsv();

  zelvo::GeodNavRecord m_Geod{};
  zelvo::MeasTrackerRecord m_Tracker{};
  int m_Epoch = 0;
  int m_GsaFixType = 0;  // fix type 7 keeps the previous value
  char m_Out[kCapacity]{};
  std::size_t m_Used = 0;
};
