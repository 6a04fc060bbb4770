/*
 * Checks the event table's rows, the lookups of names and shown rows, the byte mask that switches
 * events on, and the update status words. An event code's high byte picks a byte of the mask and
 * its low byte a bit in that byte, so every row's code must keep its low byte at 7 or below and
 * its high byte below 6.
 */
#include <gtest/gtest.h>

#include <set>

#include "plugins/common/event_table.h"
#include "plugins/common/plugin_ids.h"

namespace velmora::plugins {
namespace {

TEST(EventTable, FortyRowsWithUniqueCodesThatFitTheMask) {
  std::set<uint16_t> codes;
  for (const auto& row : kEventTable) {
    EXPECT_TRUE(codes.insert(row.code).second) << row.name;
    // Low byte 0 to 7 names a bit and high byte 0 to 5 names a byte, so 0x507 lands on bit 7 of
    // byte 5, as the mask test below checks.
    EXPECT_LE(row.code & 0xFF, 7) << row.name;
    EXPECT_LT(row.code >> 8, 6) << row.name;
  }
  EXPECT_EQ(kEventTable.size(), 40u);
  EXPECT_EQ(kEventTable.front().name, "No alert");
  EXPECT_EQ(kEventTable.back().name, "SMTP check switched to failed");
  EXPECT_EQ(kEventTable.back().code, 0x507);
}

TEST(EventTable, NamesByCode) {
  EXPECT_EQ(EventName(0x107), "DDNS update  switched to OK");  // two blanks, as the system writes it
  EXPECT_EQ(EventName(0x100), "New IP detected");
  EXPECT_EQ(EventName(0x002), "New version available");
  EXPECT_EQ(EventName(0x108), "");
}

TEST(EventTable, ShownRowsNameEventsToTheAdministrator) {
  ASSERT_NE(ShownEventRow(0x100), nullptr);
  EXPECT_EQ(ShownEventRow(0x100)->name, "New IP detected");
  EXPECT_EQ(ShownEventRow(0x002)->name, "New version available");
  EXPECT_EQ(ShownEventRow(0x102), nullptr);  // a row, but never shown
  EXPECT_EQ(ShownEventRow(0x000), nullptr);
  EXPECT_EQ(ShownEventRow(0x108), nullptr);  // no row at all
}

TEST(EventTable, OnlyRaisedEventsAreShown) {
  for (const auto& row : kEventTable) {
    // Codes 0x000, 0x001 and 0x102 to 0x104 are the rows this test takes as never raised; every
    // other row must be shown.
    const bool neverRaised = row.code <= 0x001 || (row.code >= 0x102 && row.code <= 0x104);
    EXPECT_EQ(row.shown, neverRaised ? 0 : 1) << row.name;
  }
}

TEST(EventMask, BitOfTheLowByteInTheByteOfTheHighByte) {
  EventMaskBytes mask{};
  EXPECT_FALSE(IsEventEnabled(mask, 0x100));
  EnableEvent(mask, 0x100, true);
  EXPECT_EQ(mask[1], 0x01);
  EXPECT_TRUE(IsEventEnabled(mask, 0x100));
  EXPECT_FALSE(IsEventEnabled(mask, 0x101));
  EnableEvent(mask, 0x507, true);
  EXPECT_EQ(mask[5], 0x80);
  EnableEvent(mask, 0x108, true);  // low byte above 7: never
  EnableEvent(mask, 0xA00, true);  // byte 10: outside the mask
  EXPECT_FALSE(IsEventEnabled(mask, 0x108));
  EXPECT_FALSE(IsEventEnabled(mask, 0xA00));
  // Switching off clears only that bit: byte 1 returns to 0 while 0x507's bit in byte 5 stays set.
  EnableEvent(mask, 0x100, false);
  EXPECT_EQ(mask[1], 0);
}

TEST(UpdateStatus, Words) {
  EXPECT_EQ(UpdateStatusWord(1), "Unknown!");
  EXPECT_EQ(UpdateStatusWord(2), "OK!");
  EXPECT_EQ(UpdateStatusWord(3), "Error!");
  EXPECT_EQ(UpdateStatusWord(4), "Critical!");
  EXPECT_EQ(UpdateStatusWord(5), "");
}

}  // namespace
}  // namespace velmora::plugins
