// Internal to the store: the decoders of the message families kept outside
// cdata.cpp, and the lookup of records that a single layout code describes,
// which the decoders and the text formatter share.
#pragma once

#include <cstdint>

#include "messages/records.h"

class CData;

namespace zelvo {

// A record and the layout code that describes all of it.
struct RecordRef {
  void* record = nullptr;
  const char* layout = nullptr;
  explicit operator bool() const { return record != nullptr; }
};
struct ConstRecordRef {
  const void* record = nullptr;
  const char* layout = nullptr;
  explicit operator bool() const { return record != nullptr; }
};

// The record of a sub-id message whose whole record one layout code describes
// (MIDs 43, 48, 51, 56, 59, 64, 172, 225, 232, 233); empty for any other.
RecordRef FixedSidRecord(CData& store, std::uint8_t mid, std::uint8_t sid);
ConstRecordRef FixedSidRecord(const CData& store, std::uint8_t mid, std::uint8_t sid);

// The SID of a payload: byte 1, for MID 59 byte 2; 0 when absent.
std::uint8_t PayloadSid(const std::uint8_t* payload, int length);

// Decoders (see DecodeFn in cdata.h).
bool DecodeTestMode(CData& d, const std::uint8_t* p, int n);         // 16, 20, 46
bool DecodeNavLib(CData& d, const std::uint8_t* p, int n);           // 28-31
bool DecodeCmdParam(CData& d, const std::uint8_t* p, int n);         // 43
bool DecodeAdcOdo(CData& d, const std::uint8_t* p, int n);           // 45
bool DecodeDrOut(CData& d, const std::uint8_t* p, int n);            // 48
bool DecodeNavNotification(CData& d, const std::uint8_t* p, int n);  // 51
bool DecodeTestMode4Track(CData& d, const std::uint8_t* p, int n);   // 55
bool DecodeSeaOutput(CData& d, const std::uint8_t* p, int n);        // 56
bool DecodeBtOutput(CData& d, const std::uint8_t* p, int n);         // 59
bool DecodeAuxTime(CData& d, const std::uint8_t* p, int n);          // 64
bool DecodeMeasEngine(CData& d, const std::uint8_t* p, int n);       // 68
bool DecodePeekPoke(CData& d, const std::uint8_t* p, int n);         // 96
bool DecodeNavInit(CData& d, const std::uint8_t* p, int n);          // 128
bool DecodeDrIn(CData& d, const std::uint8_t* p, int n);             // 172
bool DecodeEngineering(CData& d, const std::uint8_t* p, int n);      // 225
bool DecodeSeaInput(CData& d, const std::uint8_t* p, int n);         // 232
bool DecodeAgcControl(CData& d, const std::uint8_t* p, int n);       // 233

// Decodes a tracker message (MID 3/4 layout) into rec, deriving the C/No
// statistics of every channel.
void DecodeTrackerInto(MeasTrackerRecord& rec, const std::uint8_t* p, int n);

}  // namespace zelvo
