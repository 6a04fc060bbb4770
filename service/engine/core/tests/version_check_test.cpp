// Reading the version server's answer, comparing versions and the proxy setting.
#include <gtest/gtest.h>

#include "service/engine/core/version_check.h"

namespace velmora::engine {
namespace {

// One table row: the page body, the version ParseAnswer must return for it, and what IsNewer must
// say of that version; newer is checked only for rows that have one.
struct AnswerCase {
  std::string body;
  std::optional<uint32_t> version;  // nothing: not in the version format, a failed check
  bool newer;
};

class VersionAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(VersionAnswer, ParsesAndCompares) {
  const auto& c = GetParam();
  EXPECT_EQ(VersionCheck::ParseAnswer(c.body), c.version);
  if (c.version) {
    EXPECT_EQ(VersionCheck::IsNewer(*c.version), c.newer);
  }
}

// The number holds the major in its low byte, the minor in the next and the build in the high 16
// bits: 131844 = 2·65536 + 3·256 + 4, that is 4.3 build 2. IsNewer compares these fields against
// 4.3 build 1, not the raw numbers, so 1028 (4.4) is newer though smaller than 66308. A body is an
// optional "Velmora" and one space before a decimal that fits in 32 bits, with surrounding white
// space trimmed.
INSTANTIATE_TEST_SUITE_P(
    Table, VersionAnswer,
    ::testing::Values(AnswerCase{"131844", 131844, true},             // 4.3 build 2, digits alone
                      AnswerCase{"Velmora 66308", 66308, false},      // 4.3 build 1: the same
                      AnswerCase{"Velmora 1028", 1028, true},         // 4.4 build 0
                      AnswerCase{"Velmora 5", 5, true},               // 5.0 build 0
                      AnswerCase{"Velmora 3", 3, false},              // 3.0
                      AnswerCase{"Velmora 771", 771, false},          // 3.3 build 0
                      AnswerCase{" Velmora 1028\r\n", 1028, true},    // white space around it
                      AnswerCase{"Velmora 4294967295", 4294967295u, true},
                      // Not in the version format:
                      AnswerCase{"good 127.0.0.1", std::nullopt, false},  // an update reply, not a version
                      AnswerCase{"Velmora 66307abc", std::nullopt, false},
                      AnswerCase{"<html>Not found</html>", std::nullopt, false},
                      AnswerCase{"a b 7", std::nullopt, false},         // two words
                      AnswerCase{"Velmora  1028", std::nullopt, false},  // two blanks
                      AnswerCase{"Velmora\t1028", std::nullopt, false},
                      AnswerCase{"Velmora -1028", std::nullopt, false},
                      AnswerCase{"Velmora 4294967296", std::nullopt, false},  // beyond 32 bits
                      AnswerCase{"Velmora", std::nullopt, false},
                      AnswerCase{"", std::nullopt, false}));

// The port is what follows the colon, read so that "-3128" gives 3128, 65537 gives 1 (kept modulo
// 65536) and "x" gives 0; only a text without a colon, the empty one included, yields no proxy.
TEST(VersionCheck, ProxyIsHostColonPort) {
  EXPECT_EQ(VersionCheck::ParseProxy("proxy.example:3128"), (HttpProxy{"proxy.example", 3128}));
  EXPECT_EQ(VersionCheck::ParseProxy("proxy.example:-3128"), (HttpProxy{"proxy.example", 3128}));
  EXPECT_EQ(VersionCheck::ParseProxy("proxy.example:40000"), (HttpProxy{"proxy.example", 40000}));
  EXPECT_EQ(VersionCheck::ParseProxy("proxy.example:65537"), (HttpProxy{"proxy.example", 1}));
  EXPECT_EQ(VersionCheck::ParseProxy("proxy.example:x"), (HttpProxy{"proxy.example", 0}));
  EXPECT_EQ(VersionCheck::ParseProxy("proxy.example"), std::nullopt);
  EXPECT_EQ(VersionCheck::ParseProxy(""), std::nullopt);
}

TEST(VersionCheck, OnlyAWholeAnswerOfStatus200IsAVersion) {
  std::string askedUrl;
  std::optional<HttpProxy> askedProxy;
  std::optional<FetchedPage> page;
  // Records the URL and proxy each Run asks for and returns whatever `page` holds at that call.
  const PageFetcher fetch = [&](const std::string& url, const std::optional<HttpProxy>& proxy) {
    askedUrl = url;
    askedProxy = proxy;
    return page;
  };
  page = FetchedPage{200, "Velmora 1028"};
  EXPECT_EQ(VersionCheck::Run("versions.example", "proxy:8080", fetch), 1028u);
  EXPECT_EQ(askedUrl, "http://versions.example/Download/CheckVersion.asp?app=Velmora");
  EXPECT_EQ(askedProxy, (HttpProxy{"proxy", 8080}));
  // The result is ignored: this call only shows that an empty proxy setting reaches the fetcher as
  // nullopt.
  VersionCheck::Run("versions.example", "", fetch);
  EXPECT_EQ(askedProxy, std::nullopt);

  // Each of these fails in its own way: a body not in the version format, a valid body with status
  // 404, an empty body, no page at all, and a fetcher with no target, which Run answers with
  // nullopt instead of calling it.
  page = FetchedPage{200, "good 127.0.0.1"};
  EXPECT_EQ(VersionCheck::Run("versions.example", "", fetch), std::nullopt);
  page = FetchedPage{404, "Velmora 1028"};
  EXPECT_EQ(VersionCheck::Run("versions.example", "", fetch), std::nullopt);
  page = FetchedPage{200, ""};
  EXPECT_EQ(VersionCheck::Run("versions.example", "", fetch), std::nullopt);
  page = std::nullopt;
  EXPECT_EQ(VersionCheck::Run("versions.example", "", fetch), std::nullopt);
  EXPECT_EQ(VersionCheck::Run("versions.example", "", PageFetcher{}), std::nullopt);
}

}  // namespace
}  // namespace velmora::engine
