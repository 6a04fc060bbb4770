/*
 * Checks that IsDottedQuad accepts only four decimal parts from 0 to 255 joined by dots, and
 * refuses leading zeros, signs, blanks, line ends, wrong part counts and suffixes.
 */
#include "plugins/common/dotted_quad.h"

#include <gtest/gtest.h>

namespace velmora::plugins {
namespace {

TEST(IsDottedQuad, OnlyStrictDottedQuads) {
  for (const char* good : {"0.0.0.0", "203.0.113.7", "255.255.255.255", "1.2.3.4"})
    EXPECT_TRUE(IsDottedQuad(good)) << good;
  for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "01.2.3.4", "1.2.3.4 ", " 1.2.3.4", "1.2.3.4\n",
                          "a.b.c.d", "1..2.3", "1.2.3.-4", "1234.1.1.1", "::1", "1.2.3.4/24"})
    EXPECT_FALSE(IsDottedQuad(bad)) << bad;
}

}  // namespace
}  // namespace velmora::plugins
