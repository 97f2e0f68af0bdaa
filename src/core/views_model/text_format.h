// printf-style texts of the status views, formed in a bounded buffer.
#pragma once

#include <cstdio>
#include <string>

namespace zelvo::views {

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}

}  // namespace zelvo::views
