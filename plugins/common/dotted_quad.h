#pragma once
// The one form in which a detected address counts: a strict dotted quad.

#include <string_view>

namespace velmora::plugins {

// True for four decimal octets of 0 to 255 joined by ".", without leading zeros, and nothing
// else.
bool IsDottedQuad(std::string_view text);

}  // namespace velmora::plugins
