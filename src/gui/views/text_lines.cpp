/*
 * Turns decoded receiver messages into text for views and logs. ResponseText picks a formatter by
 * message id, ErrorText and DebugText route message 255 text by its source, and AuxOutputText
 * writes wheel-tick data for both the view and the log. Each formatter prints into a fixed-size
 * Line through TextOut, so text longer than the buffer is cut. AdcOdo alone carries state between
 * calls, the last odometer count in ResponseState.
 */
#include "views/text_lines.h"

#include <cstring>

#include "messages/catalogue.h"
#include "messages/cdata.h"
#include "messages/text_blocks.h"
#include "messages/text_out.h"

namespace zelvo::gui {

namespace {

using zelvo::FmtArg;
using zelvo::TextOut;

// Formats into a fixed buffer, cut at its size, as the views' buffers do.
template <std::size_t N = 1024>
class Line {
 public:
  // m_Buf is declared before m_Out, so the buffer is set up before TextOut is handed it.
  Line() : m_Out(m_Buf, N) {}
  TextOut& Out() { return m_Out; }
  // Copies length() bytes, so no terminator is needed.
  std::string Str() const { return std::string(m_Buf, m_Out.length()); }

 private:
  char m_Buf[N]{};
  TextOut m_Out;
};

template <std::size_t N>
const char* Name(const char* const (&table)[N], unsigned index) {
  // An index past the table gives an empty name: altHoldMode 3 against three names prints nothing.
  return index < N ? table[index] : "";
}

std::string SwVersion(const CData& d) {
  Line<> l;
  // The version field is passed with its own size as the bound.
  l.Out().Print("SW Version %s", FmtArg::Text(d.swVersion, sizeof d.swVersion));
  return l.Str();
}

std::string ClockStatus(const CData& d) {
  const auto& r = d.clockStatus;
  Line<> l;
  l.Out().Print(
      "Week:%u  TOW:%lu  EstGPSTime:%lu ms  SVCnt:%u\nClock Drift:%lu Hz  Clock Bias:%lu ns",
      r.week, r.tow, r.estGpsTime, r.svs, r.drift, r.bias);
  return l.Str();
}

std::string RxMgrParams(const CData& d) {
  static constexpr const char* kAltMode[] = {"auto", "always", "never use"};
  static constexpr const char* kAltSource[] = {"last KF alt", "fixed", "dynamic"};
  static constexpr const char* kDegraded[] = {"DThenT", "TThenD", "DirOnly", "TimeOnly",
                                              "Disabled"};
  static constexpr const char* kOnOff[] = {"disabled", "enabled"};
  static constexpr const char* kDopMode[] = {"auto", "PDOP", "HDOP", "GDOP", "disabled"};
  static constexpr const char* kDgpsSource[] = {"None", "SBAS", "Serial", "Internal Beacon", "S/W"};
  static constexpr const char* kDgpsMode[] = {"auto", "exclusive", "never use", "mixed"};
  const auto& r = d.rxMgrParams;

  char elev[32];
  {
    TextOut e(elev, sizeof elev);
    // elevMask is in tenths of a degree: 105 prints as "10.5".
    e.Print("%.1f", r.elevMask / 10.0);
  }
  char power[1024];
  TextOut p(power, sizeof power);
  zelvo::FormatPowerText(r, p, true);
  char apm[1024];
  TextOut a(apm, sizeof apm);
  // The APM section is added only for subId 1, while the power section is always formatted.
  if (r.subId == 1) zelvo::FormatApmText(r, a);

  // 4096 bytes hold fifteen lines plus the power and APM sections.
  Line<4096> l;
  l.Out().Print(
      "AltMode: %s\nAltSource: %s\nAltitude: %d\nDegradedMode: %s\nDegradedTimeout: %d s\n"
      "DRTimeout: %d s\nTrkSmoothMode: %s\nStaticNav: %s\n3SV LSQ: %s\nDOPMaskMode: %s\n"
      "ElevMask: %s deg\nPwrMask: %d dBHz\nDGPSSrc: %s\nDGPSMode: %s\nDGPSTimeout: %d s\n%s%s",
      Name(kAltMode, r.altHoldMode), Name(kAltSource, r.altHoldSource), r.altitude,
      Name(kDegraded, r.degradedMode), r.degradedTimeout, r.drTimeout,
      Name(kOnOff, r.trackSmoothing), Name(kOnOff, r.staticNav), Name(kOnOff, r.threeSvLsq),
      Name(kDopMode, r.dopMaskMode), static_cast<const char*>(elev), r.powerMask,
      Name(kDgpsSource, r.dgpsSource), Name(kDgpsMode, r.dgpsMode), r.dgpsTimeout,
      static_cast<const char*>(power), static_cast<const char*>(apm));
  return l.Str();
}

std::string AdcOdo(const CData& d, ResponseState& state, int target) {
  // The newest of the message's ten samples.
  const zelvo::AdcOdoSample s = d.adcOdo.sample[9];
  const std::int16_t adc = s.adc1;
  const std::uint16_t count = s.odoCount;
  // Two scalings by target: with target 7, adc 0 gives 1.28; otherwise adc 4095 gives 2.5.
  const double volts = target == 7 ? (adc + 11120) * 1.28 / 11120 : adc * 2.5 / 4095;
  // The first message reports 0 because no earlier count exists; after that the difference is
  // reported, so 1200 after 1150 gives 50.
  const int rate = state.haveOdoCount ? count - state.lastOdoCount : 0;
  state.haveOdoCount = true;
  state.lastOdoCount = count;
  Line<> l;
  l.Out().Print("ADC: %.2fV, CNT: %d (%dHz), GPIO: 0x%02X", volts, count, rate, s.gpio);
  return l.Str();
}

std::string DrOut(const CData& d) {
  Line<> l;
  // The sub id picks the text; sub ids not listed give an empty string.
  switch (d.sid) {
    case 5:
      l.Out().Print("DrValidity %d", d.drValid.validity);
      break;
    case 6: {
      const std::uint8_t status = d.gyrFactCal.status;
      // Bit 0 is tested before bit 1, so a status of 3 reports the bias calibration.
      l.Out().Put((status & 1) != 0   ? "Gyro Bias Calibration Completed"
                  : (status & 2) != 0 ? "Gyro Scale Factor Calibration Completed"
                                      : "Currently Not In Gyro Calibration");
      break;
    }
    case 7: {
      const auto& r = d.drSensParam;
      l.Out().Print("Speed SF: %.2f (ticks/m) Gyro Bias: %.2f (V) Gyro SF: %.2f (mV/(deg/s))",
                    static_cast<double>(r.speedSf), r.gyroBias / 10000.0, r.gyroSf / 1000.0);
      break;
    }
    case 14:
      l.Out().Put("Received SID_DR_PollGenericSensorParamResp");
      break;
    default:
      break;
  }
  return l.Str();
}

std::string Bluetooth(const CData& d) {
  Line<4096> l;
  TextOut& o = l.Out();
  switch (d.sid) {
    case 0: {
      const auto& a = d.btAddress.address;
      o.Print("Bluetooth Address Response: %02x:%02x:%02x:%02x:%02x:%02x", a[0], a[1], a[2], a[3],
              a[4], a[5]);
      break;
    }
    case 1:
      o.Print("Bluetooth Num Devices Response: %d", d.btNumPaired.count);
      break;
    case 2: {
      const auto& r = d.btPairedDevice;
      const auto& a = r.address;
      o.Print(
          "Bluetooth Paired Device(%d) Address Response: %02x:%02x:%02x:%02x:%02x:%02x LinkKey: ",
          r.index, a[0], a[1], a[2], a[3], a[4], a[5]);
      // Sixteen link-key bytes, colon-separated, with no colon before the first.
      for (int i = 0; i < 16; ++i) o.Print(i == 0 ? "%02x" : ":%02x", r.linkKey[i]);
      break;
    }
    case 3: {
      const auto& r = d.btDynParam;
      const auto* s = r.setting;
      std::uint32_t p[36];
      // The 36 parameter words are copied into a local array; sizeof p fixes the copy at 144
      // bytes.
      std::memcpy(p, r.param, sizeof p);
      o.Put("---------------------------------------\n");
      o.Put("Bluetooth DynParam Resp (multi-line response):\n");
      // The 20 setting bytes are spread over this line (s[0] to s[5]) and the next (s[6] to
      // s[19]).
      o.Print(
          "StartSignature: 0x%x MajVer: %s MinVer: %s Dbg: %u Smoothing: %u StaticNav: %u "
          "SBas: %u PrnAuto: %u UseChksums: %u\n",
          r.startSignature, FmtArg::Text(r.majorVersion, sizeof r.majorVersion),
          FmtArg::Text(r.minorVersion, sizeof r.minorVersion), s[0], s[1], s[2], s[3], s[4], s[5]);
      o.Print(
          "S1: %u S2: %u Proto: %u GGA: %u GLL: %u GSA: %u GSV: %u RMC: %u VTG: %u MSS: %u "
          "ZDA: %u ActivePwr: %u StandbyPwr: %u S3: %u\n",
          s[6], s[7], s[8], s[9], s[10], s[11], s[12], s[13], s[14], s[15], s[16], s[17], s[18],
          s[19]);
      o.Print("LocalName: %s PinKey: %s ProductID: %s HWID: %s\n",
              FmtArg::Text(r.localName, sizeof r.localName),
              FmtArg::Text(r.pinKey, sizeof r.pinKey),
              FmtArg::Text(r.productId, sizeof r.productId),
              FmtArg::Text(r.hardwareId, sizeof r.hardwareId));
      o.Print(
          "PairTimeout: %d NavMaskAngle: %d SBASPrn: %d IndexMap: %d PolarityMap: %d Btn1: %d "
          "LED1: %d LED2: %d\n",
          p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
      o.Print(
          "LED3: %d LED4: %d LED5: %d GPIOlbo: %d GPIOdbo: %d ChargerDetect: %d BtnNum: %d "
          "PowerOn: %d\n",
          p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
      o.Print(
          "BtnPair: %d ShortPress: %d LongPress: %d VeryLongPress: %d LEDNum: %d LEDon: %d "
          "LEDoff: %d WaitForConn: %d\n",
          p[16], p[17], p[18], p[19], p[20], p[21], p[22], p[23]);
      o.Print(
          "LEDBTPair: %d LEDBTConn: %d GPSLocSearch: %d GPSLocFixed; %d LowBatt: %d "
          "PowerOffTimeout: %d MaxOnTime: %d MaxUpdateTime: %d\n",
          p[24], p[25], p[26], p[27], p[28], p[29], p[30], p[31]);
      o.Print("MaxSearchTime: %d MaxOffTime: %d PTFPeriod: %d EndSignature: 0x%x\n", p[32], p[33],
              p[34], p[35]);
      o.Put("(end Bluetooth DynParam Resp)\n");
      o.Put("---------------------------------------\n");
      break;
    }
    default:
      break;
  }
  return l.Str();
}

std::string Agc(const CData& d) {
  Line<> l;
  switch (d.sid) {
    case 254:
      l.Out().Print("AGC PowerModeStatus: %X (0 - Normal  1 - Low)", d.agcPowerModeStatus.value);
      break;
    case 255:
      l.Out().Print("AGC IF BandWidth Mode: %X (0 - Wide  1- Narrow) ",
                    d.agcIfBandwidthStatus.value);
      break;
    default:
      // Any other sub id gives the same fixed line.
      l.Out().Put("We received a MID_AGC_Control response...");
      break;
  }
  return l.Str();
}

}  // namespace

std::string ResponseText(const CData& d, ResponseState& state, int target) {
  // Message ids not listed give an empty string, and 59 gives text only for sub ids 0 to 3.
  switch (d.mid) {
    case 6:
      return SwVersion(d);
    case 7:
      return ClockStatus(d);
    case 11:
      // The name comes from the acknowledged message's id and sub id, not this message's own.
      return std::string("Acknowledged ") + GetMidName(d.ack.ackMid, d.ack.ackSid);
    case 12:
      return std::string("Rejected ") + GetMidName(d.nak.ackMid, d.nak.ackSid);
    case 19:
      return RxMgrParams(d);
    case 45:
      return AdcOdo(d, state, target);
    case 48:
      return DrOut(d);
    case 59:
      return d.sid <= 3 ? Bluetooth(d) : std::string();
    case 96: {
      Line<> l;
      l.Out().Print("Peek/Poke: Address:0x%lX  = 0x%lX", d.peekPoke.address, d.peekPoke.value);
      return l.Str();
    }
    case 233:
      return Agc(d);
    default:
      return {};
  }
}

std::string ErrorText(const CData& d, const ErrorShowFlags& show) {
  if (d.mid == 10) {
    const unsigned id = d.error.errorId;
    const int cls = ErrorIdClass(id);
    // Only classes 1 to 3 are shown, each under its own flag: class 2 is shown when show[1] is
    // set.
    if (cls < 1 || cls > 3 || !show[static_cast<std::size_t>(cls - 1)]) return {};
    FmtArg args[zelvo::kMaxErrorParams];
    // The count is clamped to kMaxErrorParams, so a larger count cannot index past args.
    const int count =
        d.error.count < zelvo::kMaxErrorParams ? d.error.count : zelvo::kMaxErrorParams;
    for (int i = 0; i < count; ++i) args[i] = FmtArg(std::uint32_t{d.error.param[i]});
    zelvo::FmtArgList list(args, static_cast<std::size_t>(count));
    Line<257> l;  // at most 256 characters
    l.Out().Format(GetErrorIdFormat(id), list);
    return l.Str() + "\n";
  }
  // Message 255 text from source -1 is error text; source -2 goes to AuxOutputText, and DebugText
  // takes every other source.
  if (d.mid == 255 && d.TextSource() == -1) return std::string(d.text, d.textLen) + "\n";
  return {};
}

std::string DebugText(const CData& d) {
  std::string text;
  if (d.mid == 255) {
    const int source = d.TextSource();
    if (source == -1 || source == -2) return {};
    text.assign(d.text, static_cast<std::size_t>(d.textLen));
  } else if (d.mid == 68 && d.sid == 255) {
    // Message 68 sub 255 is prefixed "68,255," before its text.
    text = "68,255,";
    text.append(d.text, static_cast<std::size_t>(d.textLen));
  } else {
    return {};
  }
  // CR and LF become blanks, so each message stays one line before its single newline.
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text + "\n";
}

AuxText AuxOutputText(const CData& d, std::int64_t nowMs) {
  AuxText out;
  if (d.mid == 255) {
    // Source -2 text goes to the view only, never to toLog.
    if (d.TextSource() == -2) out.view = std::string(d.text, d.textLen) + "\n";
    return out;
  }
  if (d.mid != 172) return out;
  // Sub id 80 goes to both the view and the log, and sub ids other than 9 give nothing.
  if (d.sid == 80) {
    out.view = "Received MapMatchingFeedback Msg\n";
    out.toLog.push_back(out.view);
    return out;
  }
  if (d.sid != 9) return out;

  // The buffer is static and kept between calls; the view gets it only when FormatText returns
  // true.
  static char formatted[CData::kFormatTextCapacity];
  if (d.FormatText(formatted, sizeof formatted)) out.view = std::string(formatted) + "\n";

  const auto& r = d.wheelTick;
  // Units for sensor types 1 to 4; other types print none.
  const char* units = r.sensorType == 1   ? "(deg/sec)"
                      : r.sensorType == 2 ? "(pulses/sec)"
                      : r.sensorType == 3 ? "(m/sec)"
                      : r.sensorType == 4 ? "(rad/sec)"
                                          : "";
  char pcTime[32];
  {
    TextOut t(pcTime, sizeof pcTime);
    // nowMs split into seconds and milliseconds: 12345 prints as "12.345".
    t.Print("%d.%03d", static_cast<std::int32_t>(nowMs / 1000), static_cast<int>(nowMs % 1000));
  }
  const std::uint16_t rev = r.reverse;
  // Gives bit n as 0 or 1; the reverse bitmap prints from bit 15 down to bit 0.
  auto bit = [](unsigned v, int n) { return static_cast<int>((v >> n) & 1U); };
  {
    Line<> l;
    l.Out().Print(
        "Wheeltick Data: Sensor Type=%d wheel speed units are %s, Num Data Sets=%d, Reverse "
        "Bitmap=%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d, PC Time=%s\n",
        r.sensorType, units, r.count, bit(rev, 15), bit(rev, 14), bit(rev, 13), bit(rev, 12),
        bit(rev, 11), bit(rev, 10), bit(rev, 9), bit(rev, 8), bit(rev, 7), bit(rev, 6), bit(rev, 5),
        bit(rev, 4), bit(rev, 3), bit(rev, 2), bit(rev, 1), bit(rev, 0),
        static_cast<const char*>(pcTime));
    out.toLog.push_back(l.Str());
  }
  // Sets are clamped to kMaxDrInEntries, so entry[j - 1] stays within the array.
  const int sets = r.count < zelvo::kMaxDrInEntries ? r.count : zelvo::kMaxDrInEntries;
  for (int j = 1; j <= sets; ++j) {
    const zelvo::WheelTickEntry e = r.entry[j - 1];
    const unsigned v = e.validity;
    // An empty tag when validity bit n is set, "(Invalid)" when not: bit 0 is the time tag, 1 the
    // odometer speed, 2 to 5 the wheels.
    auto tag = [v](int n) { return ((v >> n) & 1U) != 0 ? "" : "(Invalid)"; };
    // Set j's reverse flag is bit j - 1 of the bitmap, so set 1 reads bit 0.
    const int reverse = bit(rev, j - 1);
    Line<> l;
    // Type 1 prints wheel[0] alone, as a gyro rate in hundredths; type 2 prints four wheels as
    // whole counts; other types print four wheels in hundredths.
    if (r.sensorType == 1) {
      l.Out().Print(
          "Wheeltick Data: Data Set %d --- Valid Bitmap=%d%d%d%d%d%d%d%d, Time Tag%s=%d, Odo "
          "Speed%s=%.2f, Gyro Rate%s=%.2f Reverse=%d\n",
          j, bit(v, 7), bit(v, 6), bit(v, 5), bit(v, 4), bit(v, 3), bit(v, 2), bit(v, 1), bit(v, 0),
          tag(0), e.timeTag, tag(1), e.odoSpeed / 100.0, tag(2), e.wheel[0] / 100.0, reverse);
    } else if (r.sensorType == 2) {
      l.Out().Print(
          "Wheeltick Data: Data Set %d --- Valid Bitmap=%d%d%d%d%d%d%d%d, Time Tag%s=%d, Odo "
          "Speed%s=%.2f, Rt Front Wheel%s=%d, Lft Front Wheel%s=%d, Rt. Rear Wheel%s=%d, Lft "
          "Rear Wheel%s=%d, Reverse=%d\n",
          j, bit(v, 7), bit(v, 6), bit(v, 5), bit(v, 4), bit(v, 3), bit(v, 2), bit(v, 1), bit(v, 0),
          tag(0), e.timeTag, tag(1), e.odoSpeed / 100.0, tag(2), e.wheel[0], tag(3), e.wheel[1],
          tag(4), e.wheel[2], tag(5), e.wheel[3], reverse);
    } else {
      l.Out().Print(
          "Wheeltick Data: Data Set %d --- Valid Bitmap=%d%d%d%d%d%d%d%d, Time Tag%s=%d, Odo "
          "Speed%s=%.2f, Rt Front Wheel%s=%.2f, Lft Front Wheel%s=%.2f, Rt. Rear Wheel%s=%.2f, "
          "Lft Rear Wheel%s=%.2f, Reverse=%d\n",
          j, bit(v, 7), bit(v, 6), bit(v, 5), bit(v, 4), bit(v, 3), bit(v, 2), bit(v, 1), bit(v, 0),
          tag(0), e.timeTag, tag(1), e.odoSpeed / 100.0, tag(2), e.wheel[0] / 100.0, tag(3),
          e.wheel[1] / 100.0, tag(4), e.wheel[2] / 100.0, tag(5), e.wheel[3] / 100.0, reverse);
    }
    out.toLog.push_back(l.Str());
  }
  // The view gets the formatted text, if any, followed by every logged line, so each logged line
  // also shows in the view.
  for (const std::string& line : out.toLog) out.view += line;
  return out;
}

}  // namespace zelvo::gui
