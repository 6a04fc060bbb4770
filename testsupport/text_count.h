#pragma once
// How often a text stands in another (a log line in a log, say), overlapping places counted.

#include <cstddef>
#include <string>

namespace velmora::testing {

inline size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace velmora::testing
