// Decoders of the test-mode, navigation-library, dead-reckoning,
// extended-ephemeris, Bluetooth, engineering and command-report messages.
// Every read is bounded by the payload length: fields beyond a short payload
// are zero, counts are clamped to the record's room.
#include <algorithm>
#include <cstring>

#include "messages/cdata.h"
#include "messages/decoders.h"
#include "messages/layout.h"

namespace zelvo {
namespace {

using u8 = std::uint8_t;

constexpr std::size_t Len(int n) {
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// Imports one layout from payload offset off (bounded by the payload).
void ImportAt(const char* layout, const u8* p, int n, std::size_t off, void* dst) {
  // A negative length counts as 0, and the start offset is clamped to the payload end, so an
  // offset at or past the end hands ImportLayout an empty span instead of a pointer and size past
  // the payload; for example, n = 10 and off = 12 gives p + 10 with length 0.
  const std::size_t len = Len(n);
  ImportLayout(layout, p + std::min(off, len), len > off ? len - off : 0, dst);
}

// Imports count entries of one layout from payload offset off, one after the
// other; returns the offset after the last entry.
template <typename Entry>
std::size_t ImportEntries(const char* layout, const u8* p, int n, std::size_t off, Entry* entries,
                          int count) {
  // Offsets advance by the layout size whether or not the payload still holds an entry, so
  // trailing entries get empty spans; for example, a 6-byte layout, off 4 and count 3 read entries
  // at offsets 4, 10 and 16 and return 22.
  const std::size_t size = LayoutSize(layout);
  for (int i = 0; i < count; ++i, off += size) ImportAt(layout, p, n, off, &entries[i]);
  return off;
}

// Looks the record up by the payload's own MID byte and applies its layout from payload byte 0, so
// the layouts in FixedSidRecord start at the MID. p must hold at least one byte. Returns false
// only when the (MID, SID) pair has no table entry.
bool ImportFixed(CData& d, const u8* p, int n, u8 sid) {
  const RecordRef ref = FixedSidRecord(d, p[0], sid);
  if (!ref) return false;
  ImportLayout(ref.layout, p, Len(n), ref.record);
  return true;
}

// Keeps the bytes after MID and SID.
void KeepBytes(RawBytesRecord& r, const u8* p, int n) {
  // sid reads byte 1 through GetU8 with the payload length as bound. data keeps at most
  // kRxPayloadLimit bytes after MID and SID. With two bytes or fewer, count becomes 0 and data is
  // left as it was, so bytes past count may be those of an earlier message.
  r.mid = p[0];
  r.sid = GetU8(p, Len(n), 1);
  const int count = std::clamp(n - 2, 0, kRxPayloadLimit);
  if (count > 0) std::memcpy(r.data, p + 2, static_cast<std::size_t>(count));
  r.count = static_cast<std::uint16_t>(count);
}

RecordRef Ref(void* record, const char* layout) {
  return RecordRef{record, layout};
}

}  // namespace

// MID 59 carries its SID at byte 2, every other MID at byte 1. A null payload or a length of 0 or
// less yields SID 0.
std::uint8_t PayloadSid(const std::uint8_t* p, int n) {
  if (p == nullptr || n <= 0) return 0;
  return GetU8(p, Len(n), p[0] == 59 ? 2 : 1);
}

// Maps a (MID, SID) pair to its record and layout, and returns an empty RecordRef for any pair not
// listed. SIDs that need their own handling, such as MID 48 SIDs 1, 2, 8 and 14 or MID 56 SID 3,
// are not listed here. Their decoders handle them before falling back to this table.
RecordRef FixedSidRecord(CData& d, std::uint8_t mid, std::uint8_t sid) {
  switch (mid) {
    case 43:
      switch (sid) {
        case 133:
          return Ref(&d.paramDgpsSource, kDgpsSourceParamsLayout);
        case 136:
          return Ref(&d.paramNavMode, kNavModeParamsLayout);
        case 137:
          return Ref(&d.paramDopMask, kDopMaskParamsLayout);
        case 138:
          return Ref(&d.paramDgpsMode, kDgpsModeParamsLayout);
        case 139:
          return Ref(&d.paramElevMask, kElevMaskParamsLayout);
        case 140:
          return Ref(&d.paramPowerMask, kPowerMaskParamsLayout);
        case 143:
          return Ref(&d.paramStaticNav, kStaticNavParamsLayout);
        case 151:
          return Ref(&d.paramLowPower, kLowPowerParamsLayout);
        case 170:
          return Ref(&d.paramSbas, kSbasParamsLayout);
        default:
          return {};
      }
    case 48:
      switch (sid) {
        case 3:
          return Ref(&d.navSubsys, kNavSubsysLayout);
        case 5:
          return Ref(&d.drValid, kDrValidLayout);
        case 6:
          return Ref(&d.gyrFactCal, kGyrFactCalLayout);
        case 7:
          return Ref(&d.drSensParam, kDrSensParamLayout);
        case 10:
          return Ref(&d.drNav10, kDrNav10Layout);
        case 11:
          return Ref(&d.drNav11, kDrNav11Layout);
        case 12:
          return Ref(&d.drCounters12, kDrCounters12Layout);
        case 13:
          return Ref(&d.drFilter13, kDrFilter13Layout);
        case 80:
          return Ref(&d.drOutMmfStatus, kMmfStatusLayout);
        default:
          return {};
      }
    case 51:
      switch (sid) {
        case 1:
          return Ref(&d.navComplete, kNavCompleteLayout);
        case 4:
          return Ref(&d.navTimeTags, kNavTimeTagsLayout);
        default:
          return {};
      }
    case 56:
      switch (sid) {
        case 1:
          return Ref(&d.eeRequest, kEeRequestLayout);
        case 2:
          return Ref(&d.eeIntegrity, kEeIntegrityLayout);
        case 255:
          return Ref(&d.eeAck, kEeAckLayout);
        default:
          return {};
      }
    case 59:
      switch (sid) {
        case 0:
          return Ref(&d.btAddress, kBtAddressLayout);
        case 1:
          return Ref(&d.btNumPaired, kBtNumPairedLayout);
        case 2:
          return Ref(&d.btPairedDevice, kBtPairedDeviceLayout);
        case 3:
          return Ref(&d.btDynParam, kBtDynParamLayout);
        default:
          return {};
      }
    case 64:
      switch (sid) {
        case 1:
          return Ref(&d.auxTime1, kAuxTime1Layout);
        case 2:
          return Ref(&d.auxTime2, kAuxTime2Layout);
        case 3:
          return Ref(&d.auxTime3, kAuxTime3Layout);
        default:
          return {};
      }
    case 172:
      return sid == 80 ? Ref(&d.drInMmfStatus, kMmfStatusLayout) : RecordRef{};
    case 225:
      return sid == 6 ? Ref(&d.stats, kStatsLayout) : RecordRef{};
    case 232:
      switch (sid) {
        case 2:
          return Ref(&d.eePollEphState, kEeWordLayout);
        case 255:
          return Ref(&d.eeDisableBroadcast, kEeWordLayout);
        default:
          return {};
      }
    case 233:
      switch (sid) {
        case 1:
          return Ref(&d.agcIfBandwidth, kAgcByteLayout);
        case 2:
          return Ref(&d.agcRfPowerMode, kAgcByteLayout);
        case 10:
          return Ref(&d.agcIfBandwidthPoll, kAgcByteLayout);
        case 11:
          return Ref(&d.agcRfPowerPoll, kAgcByteLayout);
        case 165:
          return Ref(&d.agcTestPoint, kAgcByteLayout);
        case 166:
          return Ref(&d.agcExternal, kAgcWordLayout);
        case 254:
          return Ref(&d.agcPowerModeStatus, kAgcByteLayout);
        case 255:
          return Ref(&d.agcIfBandwidthStatus, kAgcByteLayout);
        default:
          return {};
      }
    default:
      return {};
  }
}

// Reuses the non-const lookup so that both overloads share one table.
ConstRecordRef FixedSidRecord(const CData& d, std::uint8_t mid, std::uint8_t sid) {
  // The lookup only takes addresses; it changes nothing.
  const RecordRef ref = FixedSidRecord(const_cast<CData&>(d), mid, sid);
  return ConstRecordRef{ref.record, ref.layout};
}

// MID 16, 20, 46.
bool DecodeTestMode(CData& d, const u8* p, int n) {
  const std::size_t len = Len(n);
  // Test mode 4 is chosen when byte 1 is 4 and byte 2 is 1. Otherwise the shared testMode record
  // is overwritten, and testMode4 keeps whatever it held before.
  if (GetU8(p, len, 1) == 4 && GetU8(p, len, 2) == 1) {
    ImportLayout(kTestMode4Layout, p, len, &d.testMode4);
    d.testModeNumber = 4;
    return true;
  }
  ImportLayout(kTestModeLayout, p, len, &d.testMode);
  // Each test mode adds fields to the results of the one before: print
  // whatever the payload carries.
  d.testModeNumber = n > kTestMode2Size ? 3 : n > kTestMode1Size ? 2 : 1;
  return true;
}

// MID 28-31.
bool DecodeNavLib(CData& d, const u8* p, int n) {
  const std::size_t len = Len(n);
  // MID 31, and any other MID routed to this decoder, lands in the nlInit record.
  switch (p[0]) {
    case 28:
      ImportLayout(kNlMeasLayout, p, len, &d.nlMeas);
      break;
    case 29:
      ImportLayout(kNlDgpsLayout, p, len, &d.nlDgps);
      break;
    case 30:
      ImportLayout(kNlSvStateLayout, p, len, &d.nlSvState);
      break;
    default:
      ImportLayout(kNlInitLayout, p, len, &d.nlInit);
      break;
  }
  return true;
}

// MID 43: one report per command MID; reports of other commands are ignored.
bool DecodeCmdParam(CData& d, const u8* p, int n) {
  // The SID is stored even when no report matches it. A matching SID always has a table entry, so
  // ImportFixed's result is not checked. An unlisted SID imports nothing and still returns true,
  // so it is not filed as unknown text.
  d.sid = PayloadSid(p, n);
  for (std::size_t i = 0; i < std::size(CData::kCmdParamSids); ++i) {
    if (CData::kCmdParamSids[i] != d.sid) continue;
    ImportFixed(d, p, n, d.sid);
    d.cmdParamReceived[i] = true;
  }
  return true;
}

// MID 45.
bool DecodeAdcOdo(CData& d, const u8* p, int n) {
  ImportLayout(kAdcOdoLayout, p, Len(n), &d.adcOdo);
  return true;
}

// MID 48, by SID. SIDs 1 and 2 come in two layout versions told apart by the
// payload length; a length that fits neither is not decoded.
bool DecodeDrOut(CData& d, const u8* p, int n) {
  // The SID is stored before the switch, so an undecoded SID still leaves d.sid set.
  const u8 sid = PayloadSid(p, n);
  d.sid = sid;
  switch (sid) {
    case 1: {
      DrNavStatusRecord& r = d.drNavStatus;
      // A length up to the V1 size is read as V1, and one at or above the V2 size as V2. A length
      // strictly between the two returns false, which files the payload as unknown text.
      if (n <= kDrNavStatusV1Size) {
        ImportLayout(kDrNavStatusV1Layout, p, Len(n), &r);
        r.layoutVersion = 1.0;
      } else if (n >= kDrNavStatusV2Size) {
        ImportLayout(kDrNavStatusV2HeadLayout, p, Len(n), &r);
        // In V2 the tail does not follow the head inside the record. It is read from the payload
        // offset just past the head and written at kDrNavStatusTailOffset within the record.
        ImportAt(kDrNavStatusV2TailLayout, p, n, LayoutSize(kDrNavStatusV2HeadLayout),
                 reinterpret_cast<u8*>(&r) + kDrNavStatusTailOffset);
        r.layoutVersion = 2.0;
      } else {
        return false;
      }
      return true;
    }
    case 2: {
      DrNavStateRecord& r = d.drNavState;
      if (n <= kDrNavStateV1Size) {
        ImportLayout(kDrNavStateV1Layout, p, Len(n), &r);
        r.layoutVersion = 1.0;
      } else if (n >= kDrNavStateV2Size) {
        ImportLayout(kDrNavStateV2Layout, p, Len(n), &r);
        r.layoutVersion = 2.0;
      } else {
        return false;
      }
      return true;
    }
    case 4:  // raw DR samples: accepted, nothing kept
      return true;
    case 8:
      ImportLayout(kDrDataBlkLayout, p, Len(n), &d.drDataBlk);
      return true;
    case 14:
      ImportLayout(kDrSensorParams14Layout, p, Len(n), &d.drSensorParams);
      return true;
    default:
      // SIDs without a table entry, for example 9, return false here and become unknown text.
      return ImportFixed(d, p, n, sid);
  }
}

// MID 51: SIDs 1, 4 and 5; other SIDs are ignored.
bool DecodeNavNotification(CData& d, const u8* p, int n) {
  d.sid = PayloadSid(p, n);
  if (d.sid == 5) {
    PseudoRangeRecord& r = d.pseudoRange;
    ImportLayout(kPseudoRangeHeadLayout, p, Len(n), &r);
    // The count comes from the payload head and is clamped before the entries are read, so a count
    // larger than kMaxPseudoRangeMeas cannot write past meas.
    r.count = std::min<u8>(r.count, kMaxPseudoRangeMeas);
    ImportEntries(kPseudoRangeMeasLayout, p, n, LayoutSize(kPseudoRangeHeadLayout), r.meas,
                  r.count);
    return true;
  }
  // The table lookup's result is ignored, so SIDs other than 1, 4 and 5 return true and are
  // dropped rather than filed as unknown.
  ImportFixed(d, p, n, d.sid);
  return true;
}

// MID 55.
bool DecodeTestMode4Track(CData& d, const u8* p, int n) {
  ImportLayout(kTestMode4TrackLayout, p, Len(n), &d.testMode4Track);
  return true;
}

// MID 56: SIDs 1, 2, 3 and 255.
bool DecodeSeaOutput(CData& d, const u8* p, int n) {
  d.sid = PayloadSid(p, n);
  // SID 3 has no table entry, so it is decoded here. Any SID other than 1, 2, 3 and 255 returns
  // false.
  if (d.sid == 3) {
    ImportLayout(kEphStateLayout, p, Len(n), &d.ephState);
    return true;
  }
  return ImportFixed(d, p, n, d.sid);
}

// MID 59: the SID is payload byte 2.
bool DecodeBtOutput(CData& d, const u8* p, int n) {
  d.sid = PayloadSid(p, n);
  return ImportFixed(d, p, n, d.sid);
}

// MID 64: SIDs 1, 2 and 3.
bool DecodeAuxTime(CData& d, const u8* p, int n) {
  d.sid = PayloadSid(p, n);
  return ImportFixed(d, p, n, d.sid);
}

// MID 68: SID 4 embeds a tracker message that begins at the SID byte, SID 255
// is text, any other SID keeps its bytes.
bool DecodeMeasEngine(CData& d, const u8* p, int n) {
  d.sid = PayloadSid(p, n);
  if (d.sid == 4) {
    // Passing p + 1 makes the SID byte the MID of the embedded tracker message, with one byte less
    // of length.
    DecodeTrackerInto(d.meTracker, p + 1, n - 1);
  } else if (d.sid == 255) {
    // When no byte follows MID and SID, the pointer is null and the length is 0 or less.
    d.SetText(n > 2 ? reinterpret_cast<const char*>(p + 2) : nullptr, n - 2);
  } else {
    KeepBytes(d.meData, p, n);
  }
  return true;
}

// MID 96.
bool DecodePeekPoke(CData& d, const u8* p, int n) {
  ImportLayout(kPeekPokeLayout, p, Len(n), &d.peekPoke);
  return true;
}

// MID 128.
bool DecodeNavInit(CData& d, const u8* p, int n) {
  ImportLayout(kNavInitLayout, p, Len(n), &d.navInit);
  return true;
}

// MID 172: SIDs 9, 14 and 80 have records, 16-18 are accepted as they are.
bool DecodeDrIn(CData& d, const u8* p, int n) {
  // SID 80 reaches the table through the default branch. SID 1 has no table entry here, so it
  // returns false and becomes unknown text.
  d.sid = PayloadSid(p, n);
  switch (d.sid) {
    case 9: {
      WheelTickRecord& r = d.wheelTick;
      ImportLayout(kWheelTickHeadLayout, p, Len(n), &r);
      // The header's count is clamped to kMaxDrInEntries before the entries are read, so the entry
      // array is never overrun.
      r.count = std::min<u8>(r.count, kMaxDrInEntries);
      ImportEntries(kWheelTickEntryLayout, p, n, LayoutSize(kWheelTickHeadLayout), r.entry,
                    r.count);
      return true;
    }
    case 14: {
      SensorDataRecord& r = d.sensorData;
      ImportLayout(kSensorDataHeadLayout, p, Len(n), &r);
      r.count = std::min<u8>(r.count, kMaxDrInEntries);
      ImportEntries(kSensorDataEntryLayout, p, n, LayoutSize(kSensorDataHeadLayout), r.entry,
                    r.count);
      return true;
    }
    // These SIDs are accepted without storing anything. Returning true keeps them out of the
    // unknown text.
    case 16:
    case 17:
    case 18:
      return true;
    default:
      return ImportFixed(d, p, n, d.sid);
  }
}

// MID 225: SID 0 engineering debug bytes, SID 6 statistics, SID 8 multipath.
bool DecodeEngineering(CData& d, const u8* p, int n) {
  // SID 6 is decoded through the table in the default branch. Every other unlisted SID returns
  // false.
  d.sid = PayloadSid(p, n);
  switch (d.sid) {
    case 0:
      KeepBytes(d.engDebug, p, n);
      return true;
    case 8:
      ImportLayout(kMultipathLayout, p, Len(n), &d.multipath);
      return true;
    default:
      return ImportFixed(d, p, n, d.sid);
  }
}

// MID 232: SIDs 1, 2 and 255.
bool DecodeSeaInput(CData& d, const u8* p, int n) {
  d.sid = PayloadSid(p, n);
  // SID 1 has its own layout. SIDs 2 and 255 share the one-word layout through the table.
  if (d.sid == 1) {
    ImportLayout(kEeProvideLayout, p, Len(n), &d.eeProvide);
    return true;
  }
  return ImportFixed(d, p, n, d.sid);
}

// MID 233: SIDs 1, 2, 10, 11, 165, 166, 254 and 255.
bool DecodeAgcControl(CData& d, const u8* p, int n) {
  // Every AGC SID has a table entry. An unlisted SID returns false and becomes unknown text.
  d.sid = PayloadSid(p, n);
  return ImportFixed(d, p, n, d.sid);
}

}  // namespace zelvo
