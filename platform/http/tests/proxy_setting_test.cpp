#include "platform/http/proxy_setting.h"

#include <gtest/gtest.h>

namespace velmora::http {
namespace {

struct Case {
  const char* text;
  bool split;
  const char* host;
  uint32_t port;
};

class SplitsProxySetting : public ::testing::TestWithParam<Case> {};

TEST_P(SplitsProxySetting, IntoHostAndPort) {
  const auto setting = SplitProxySetting(GetParam().text);
  ASSERT_EQ(setting.has_value(), GetParam().split);
  if (!setting) return;
  EXPECT_EQ(setting->host, GetParam().host);
  EXPECT_EQ(setting->port, GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(Table, SplitsProxySetting,
                         ::testing::Values(Case{"proxy.example:8080", true, "proxy.example", 8080},
                                           Case{"proxy.example:-3128", true, "proxy.example", 3128},
                                           Case{"proxy.example: +81x", true, "proxy.example", 81},
                                           Case{"proxy.example:port", true, "proxy.example", 0},
                                           Case{"proxy.example:0", true, "proxy.example", 0},
                                           Case{":8080", true, "", 8080},
                                           Case{"a:1:2", true, "a", 1},
                                           Case{"proxy.example:99999999999", true, "proxy.example", 4294967295u},
                                           Case{"proxy.example", false, "", 0}, Case{"", false, "", 0}));

TEST(ProxyServerFor, NeedsAHostAndASixteenBitPortAboveZero) {
  const auto usable = ProxyServerFor({"proxy.example", 8080});
  ASSERT_TRUE(usable.has_value());
  EXPECT_EQ(usable->host, "proxy.example");
  EXPECT_EQ(usable->port, 8080);
  EXPECT_TRUE(ProxyServerFor({"proxy.example", 65535}).has_value());
  EXPECT_FALSE(ProxyServerFor({"", 8080}).has_value());
  EXPECT_FALSE(ProxyServerFor({"proxy.example", 0}).has_value());
  // 65616 would wrap to port 80 of the proxy host: refused instead.
  EXPECT_FALSE(ProxyServerFor({"proxy.example", 65616}).has_value());
}

}  // namespace
}  // namespace velmora::http
