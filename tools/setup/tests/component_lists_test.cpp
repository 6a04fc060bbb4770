/*
 * Tests ParseComponentList on plain text without files or registry: comments, blank lines and
 * extra spaces are ignored and entries come out in line order, while each kind of malformed line
 * fails.
 */
#include <gtest/gtest.h>

#include "tools/setup/component_lists.h"

namespace velmora::setup {
namespace {

TEST(ComponentList, ParsesLinesInOrderSkippingCommentsAndBlanks) {
  std::vector<ComponentEntry> entries;
  std::string error;
  ASSERT_TRUE(ParseComponentList("# header\n\nservice Source Source.RemoteObj\n"
                                 "console  Source   Source.Remote  # trailing\n",
                                 entries, error)) << error;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].side, "service");
  EXPECT_EQ(entries[0].progId, "Source.RemoteObj");
  EXPECT_EQ(entries[1].side, "console");
  EXPECT_EQ(entries[1].kind, "Source");
  EXPECT_EQ(entries[1].progId, "Source.Remote");
}

TEST(ComponentList, RefusesMalformedLines) {
  // The four texts are too few words, an unknown side, an unknown kind and one word too many.
  for (const char* text : {"service Source\n", "server Source X\n", "service Checks X\n",
                           "service Source X extra\n"}) {
    std::vector<ComponentEntry> entries;
    std::string error;
    EXPECT_FALSE(ParseComponentList(std::string("# ok\n") + text, entries, error)) << text;
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace velmora::setup
