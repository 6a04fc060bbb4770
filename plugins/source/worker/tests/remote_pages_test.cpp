#include "plugins/source/worker/remote_pages.h"

#include <gtest/gtest.h>

namespace velmora::source {
namespace {

TEST(RemotePageTable, HoldsTheSevenPagesInRowOrder) {
  const char* paths[] = {"/", "/dyndns/getIP", "/myip.jsp", "/", "/checkip.html", "/show_myip.php", "/cgi-bin/myip"};
  const auto table = RemotePageTable();
  ASSERT_EQ(table.size(), 7u);
  for (int32_t id = 0; id < 7; ++id) {
    const RemotePage& page = table[static_cast<size_t>(id)];
    EXPECT_EQ(page.id, id);
    EXPECT_EQ(FindRemotePage(id), &page);
    ASSERT_TRUE(page.url.starts_with("http://")) << page.url;
    const std::string_view rest = page.url.substr(7);
    EXPECT_EQ(rest.substr(rest.find('/')), paths[id]) << page.url;
    EXPECT_EQ(rest.find(':'), std::string_view::npos) << "default port: " << page.url;
  }
  EXPECT_EQ(FindRemotePage(-1), nullptr);
  EXPECT_EQ(FindRemotePage(7), nullptr);
}

struct PageCase {
  int32_t row;
  int status;
  std::string body;
  std::string address;  // empty: nothing found
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << "row " << c.row << " " << ::testing::PrintToString(c.body); }

class ParsesPages : public ::testing::TestWithParam<PageCase> {};

TEST_P(ParsesPages, ByTheirRowsRule) {
  IpPageParser parser(*FindRemotePage(GetParam().row));
  parser.SetHttpStatus(GetParam().status);
  EXPECT_EQ(parser.Parse(GetParam().body), GetParam().address);
}

const std::string kMarkedPage =
    "<html><head><title>Current IP Check</title></head><body>Current IP Address: 203.0.113.7</body></html>";

INSTANTIATE_TEST_SUITE_P(
    Table, ParsesPages,
    ::testing::Values(
        // Marker pages: the address right after the marker.
        PageCase{0, 200, kMarkedPage, "203.0.113.7"}, PageCase{4, 200, kMarkedPage, "203.0.113.7"},
        // Row 0 does not look at the status; rows 3 and 4 need 200.
        PageCase{0, 404, kMarkedPage, "203.0.113.7"}, PageCase{4, 404, kMarkedPage, ""},
        PageCase{3, 200, "<p>Current Address: 198.51.100.20<br>", "198.51.100.20"},
        PageCase{3, 500, "Current Address: 198.51.100.20", ""},
        PageCase{3, 200, "Current IP Address: 198.51.100.20", ""},
        // A page that begins with its marker holds the address as well as any other.
        PageCase{0, 200, "Current IP Address: 192.0.2.44\n", "192.0.2.44"},
        PageCase{0, 200, "<body>no address here</body>", ""},
        PageCase{0, 200, "Current IP Address: unknown", ""},
        // Start pages: the address at the first character, status 200 only.
        PageCase{1, 200, "203.0.113.9", "203.0.113.9"}, PageCase{5, 200, "203.0.113.9\r\n", "203.0.113.9"},
        PageCase{6, 200, "203.0.113.9 is your address", "203.0.113.9"}, PageCase{6, 404, "203.0.113.9", ""},
        PageCase{1, 200, " 203.0.113.9", ""},
        // Only strict dotted quads count, and never the all-ones address.
        PageCase{1, 200, "255.255.255.255", ""}, PageCase{1, 200, "10.0.0", ""}, PageCase{5, 200, "010.0.0.1", ""},
        PageCase{1, 200, "203.0.113.256", ""}, PageCase{1, 200, "203.0.113.7.", ""},
        PageCase{1, 200, "1234567890123456", ""}, PageCase{1, 200, "0.0.0.0", "0.0.0.0"},
        // The trimmed page: line feeds, tabs and blanks go from both ends.
        PageCase{2, 200, "\n\t 198.51.100.20\n", "198.51.100.20"}, PageCase{2, 200, "198.51.100.20", "198.51.100.20"},
        PageCase{2, 200, "\r198.51.100.20", ""}, PageCase{2, 200, "\n\t \n", ""},
        PageCase{2, 302, "198.51.100.20", ""}));

}  // namespace
}  // namespace velmora::source
