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
  zelvo::views::GsaRecord gsa;
  if (zelvo::views::ParseGsa(s, gsa)) (void)zelvo::views::GsaUses(gsa, s[0]);
  zelvo::views::GsvRecord gsv;
  if (zelvo::views::ParseGsv(s, gsv)) {
    zelvo::views::ClearGsvBeyondCount(gsv);
    for (const auto& entry : gsv.entry) (void)zelvo::views::ChannelFromGsv(entry);
  }
  zelvo::views::GgaRecord gga;
  (void)zelvo::views::ParseGga(s, gga);
  zelvo::views::RmcRecord rmc;
  (void)zelvo::views::ParseRmc(s, rmc);
  for (const char* name : {"GSA", "GSV", "GGA", "RMC"}) (void)zelvo::views::IsSentence(s, name);
  return 0;
}
