// Small helpers for tests that check files the program wrote.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace zelvo::test {

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// How often part occurs in text, without overlaps.
inline int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t pos = text.find(part); pos != std::string::npos;
       pos = text.find(part, pos + part.size()))
    ++n;
  return n;
}

}  // namespace zelvo::test
