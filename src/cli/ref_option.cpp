/*
 * Reads LAT,LON,H as three strtod numbers joined by single commas, with nothing after the third.
 * It fails on non-finite or overflowing values, |lat| above 90, |lon| above 180 or |h| above 1e7
 * m, and assigns ref only on success.
 */
#include "ref_option.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace zelvo::cli {

bool ParseRefOption(const char* text, zelvo::eval::Lla& ref) {
  if (text == nullptr) return false;
  double v[3];
  const char* p = text;
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    errno = 0;
    v[i] = std::strtod(p, &end);
    if (end == p || errno != 0 || !std::isfinite(v[i])) return false;
    p = end;
    if (i < 2) {
      if (*p != ',') return false;
      ++p;
    }
  }
  if (*p != '\0') return false;
  if (v[0] < -90 || v[0] > 90 || v[1] < -180 || v[1] > 180 || std::fabs(v[2]) > 1e7) return false;
  ref = {v[0], v[1], v[2]};
  return true;
}

}  // namespace zelvo::cli
