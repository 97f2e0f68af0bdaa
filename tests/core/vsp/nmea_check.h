// Test helpers that read NMEA without the program's own code: cutting a
// stream into sentences, checking a sentence's checksum, splitting fields and
// knowing how many fields each sentence of the virtual port has.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::test {

// The sentences of a stream, without their CR LF; a trailing piece without
// CR LF is left out (and reported through incomplete).
inline std::vector<std::string> SplitSentences(std::string_view stream,
                                               std::string* incomplete = nullptr) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = stream.find("\r\n", start);
    if (end == std::string_view::npos) break;
    out.emplace_back(stream.substr(start, end - start));
    start = end + 2;
  }
  if (incomplete != nullptr) *incomplete = std::string(stream.substr(start));
  return out;
}

// "$...*hh" with hh the upper-case hex XOR of the characters between.
inline bool ChecksumOk(const std::string& s) {
  if (s.size() < 4 || s[0] != '$' || s[s.size() - 3] != '*') return false;
  unsigned x = 0;
  for (std::size_t i = 1; i < s.size() - 3; ++i) x ^= static_cast<unsigned char>(s[i]);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", x);
  return s.compare(s.size() - 2, 2, hex) == 0;
}

// The fields of the body (before '*'), the name first.
inline std::vector<std::string> Fields(const std::string& s) {
  const std::string body = s.substr(0, s.find('*'));
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = body.find(',', start);
    out.push_back(body.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// Fields of each sentence that the virtual port builds; GSV depends on how
// many satellites the sentence carries (4 + 4 per satellite). 0: unknown.
inline std::size_t ExpectedFieldCount(const std::string& name) {
  if (name == "$PQZVGGA" || name == "$GPGGA") return 15;
  if (name == "$PQZVGEO") return 18;
  if (name == "$GPGSA") return 18;
  if (name == "$GPRMC") return 12;
  return 0;
}

// Every sentence of a stream has a good checksum and the right number of
// fields; returns the first one that does not (empty when all are good).
inline std::string FirstBadSentence(const std::vector<std::string>& sentences) {
  for (const std::string& s : sentences) {
    if (!ChecksumOk(s)) return s;
    const std::vector<std::string> f = Fields(s);
    if (f[0] == "$GPGSV") {
      if (f.size() < 4 || (f.size() - 4) % 4 != 0 || f.size() > 20) return s;
    } else if (const std::size_t n = ExpectedFieldCount(f[0]); n != 0 && f.size() != n) {
      return s;
    }
  }
  return {};
}

}  // namespace zelvo::test
