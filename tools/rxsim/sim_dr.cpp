// The simulated receiver's dead-reckoning input (MID 172): the settings are
// kept, and the polls answer with the MID 48 reports of what was set last.
// There are no sensors on this receiver: nothing is measured, only reported.
#include "messages/layout.h"
#include "sim_receiver.h"

namespace zelvosim {

using zelvo::GetU8;

namespace {

constexpr int kGenericSensorGroups = 5;
constexpr int kGenericSensorGroupBytes = 13;  // U8 and three U32

}  // namespace

Bytes SimReceiver::DrSensorParamsDefault() {
  // Speed scale factor 4 ticks/m, gyro bias 2.5 V (x 10000), gyro scale
  // factor 22.5 mV/(deg/s) (x 1000).
  return {4, 0x61, 0xA8, 0x57, 0xE4};
}

void SimReceiver::DeadReckoning(const std::uint8_t* p, int n, Bytes& out) {
  const std::uint8_t sid = GetU8(p, n, 1);
  switch (sid) {
    case 2: {  // navigation mode: one of the codes 1, 2, 4 and 8
      const std::uint8_t code = GetU8(p, n, 2);
      if (n != 4 || (code != 1 && code != 2 && code != 4 && code != 8)) {
        Nak(172, sid, out);
        return;
      }
      drNavMode_ = code;
      Ack(172, sid, out);
      return;
    }
    case 3: {  // gyro factory calibration: 0 bias, 1 scale factor
      const std::uint8_t choice = GetU8(p, n, 2);
      if (n != 4 || choice > 1) {
        Nak(172, sid, out);
        return;
      }
      // The calibration completes at once on a receiver without a gyro.
      gyroCalStatus_ = static_cast<std::uint8_t>(1u << choice);
      Ack(172, sid, out);
      return;
    }
    case 4:  // sensor parameters: speed scale factor, gyro bias, gyro scale factor
      if (n != 7) {
        Nak(172, sid, out);
        return;
      }
      drSensorParams_.assign(p + 2, p + 7);
      Ack(172, sid, out);
      return;
    case 5: {  // validity: bit 0 set while there is no GPS fix to calibrate from
      const bool invalid = !last_.fix;
      Send(Bytes{48, 5, 0, 0, 0, static_cast<std::uint8_t>(invalid ? 1 : 0)}, out);
      return;
    }
    case 6:
      Send(Bytes{48, 6, gyroCalStatus_, 0}, out);
      return;
    case 7: {
      Bytes r{48, 7};
      r.insert(r.end(), drSensorParams_.begin(), drSensorParams_.end());
      Send(r, out);
      return;
    }
    case 16:  // initial user input
      if (n != 63) {
        Nak(172, sid, out);
        return;
      }
      Ack(172, sid, out);
      return;
    case 17:  // generic sensor parameters: five groups
      if (n != 2 + kGenericSensorGroups * kGenericSensorGroupBytes) {
        Nak(172, sid, out);
        return;
      }
      genericSensorParams_.assign(p + 2, p + n);
      Ack(172, sid, out);
      return;
    case 18: {  // poll of the generic sensor parameters
      Bytes r{48, 14};
      r.insert(r.end(), genericSensorParams_.begin(), genericSensorParams_.end());
      Send(r, out);
      return;
    }
    default:  // initialisation and the rest: taken as they come
      Ack(172, sid, out);
      return;
  }
}

}  // namespace zelvosim
