// The NMEA sentences the views read (GSA, GSV, GGA, RMC): any text, cut
// anywhere, parses or is refused without reading past its end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "views_model/nmea_sentences.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A NUL-terminated copy of exactly the input, as the views get their text.
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  const char* s = text.data();
  zelvo::GsaRecord gsa;
  if (zelvo::ParseGsa(s, gsa)) (void)zelvo::GsaUses(gsa, s[0]);
  zelvo::GsvRecord gsv;
  if (zelvo::ParseGsv(s, gsv)) {
    zelvo::ClearGsvBeyondCount(gsv);
    for (const auto& entry : gsv.entry) (void)zelvo::ChannelFromGsv(entry);
  }
  zelvo::GgaRecord gga;
  (void)zelvo::ParseGga(s, gga);
  zelvo::RmcRecord rmc;
  (void)zelvo::ParseRmc(s, rmc);
  for (const char* name : {"GSA", "GSV", "GGA", "RMC"}) (void)zelvo::IsSentence(s, name);
  return 0;
}
