// The local-interface source's filter text: which octets it sets and how.

#include "plugins/source/worker/local_filter.h"

#include <gtest/gtest.h>

namespace velmora::source {
namespace {

struct FilterCase {
  const char* name;
  const char* text;
  LocalFilter expected;
};

class FilterTextCases : public ::testing::TestWithParam<FilterCase> {};

// The filter starts default-constructed, and expected is {octet values, octet masks}: mask 255 for
// an octet the text sets, 0 for any value.
TEST_P(FilterTextCases, SetsTheOctetsItNames) {
  LocalFilter filter;
  ApplyFilterText(GetParam().text, filter);
  EXPECT_EQ(filter, GetParam().expected);
}

// In modulo_256, 300 becomes 44 and 256 becomes 0, each still with mask 255. Parts past the fourth
// are ignored, and a part that is empty or not a number sets value 0 with mask 255.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterTextCases,
    ::testing::Values(FilterCase{"two_numbers", "192.168.*.*", {{192, 168, 0, 0}, {255, 255, 0, 0}}},
                      FilterCase{"all_numbers", "203.0.113.7", {{203, 0, 113, 7}, {255, 255, 255, 255}}},
                      FilterCase{"any", "*.*.*.*", {{0, 0, 0, 0}, {0, 0, 0, 0}}},
                      // Octets without a part keep what a fresh filter has: any value.
                      FilterCase{"two_parts", "10.*", {{10, 0, 0, 0}, {255, 0, 0, 0}}},
                      FilterCase{"five_parts", "1.2.3.4.5", {{1, 2, 3, 4}, {255, 255, 255, 255}}},
                      FilterCase{"modulo_256", "300.*.*.256", {{44, 0, 0, 0}, {255, 0, 0, 255}}},
                      FilterCase{"leading_digits", "12ab.x.*.7", {{12, 0, 0, 7}, {255, 255, 0, 255}}},
                      FilterCase{"empty_part", "10..*.1", {{10, 0, 0, 1}, {255, 255, 0, 255}}},
                      FilterCase{"star_within_text", "1*.*", {{1, 0, 0, 0}, {255, 0, 0, 0}}}),
    [](const auto& tc) { return tc.param.name; });

// "10.*" sets octet 0 and marks octet 1 as any. Octet 2 keeps 1 with mask 255 from the first text,
// and octet 3 keeps its earlier any.
TEST(FilterText, OctetsWithoutAPartKeepTheirEarlierValue) {
  LocalFilter filter;
  ApplyFilterText("192.168.1.*", filter);
  ApplyFilterText("10.*", filter);
  EXPECT_EQ(filter, (LocalFilter{{10, 0, 1, 0}, {255, 0, 255, 0}}));
}

}  // namespace
}  // namespace velmora::source
