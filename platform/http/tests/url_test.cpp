#include "platform/http/url.h"

#include <gtest/gtest.h>

namespace velmora::http {
namespace {

struct GoodUrl {
  const char* text;
  const char* scheme;
  const char* host;
  uint16_t port;
  const char* target;
  const char* authority;  // the Host header
};

class ParsesUrl : public ::testing::TestWithParam<GoodUrl> {};

TEST_P(ParsesUrl, IntoItsParts) {
  std::string error;
  const auto url = ParseUrl(GetParam().text, error);
  ASSERT_TRUE(url) << error;
  EXPECT_EQ(url->scheme, GetParam().scheme);
  EXPECT_EQ(url->host, GetParam().host);
  EXPECT_EQ(url->port, GetParam().port);
  EXPECT_EQ(url->target, GetParam().target);
  EXPECT_EQ(url->Authority(), GetParam().authority);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParsesUrl,
    ::testing::Values(
        GoodUrl{"http://members.example.com/nic/update?hostname=a&myip=1.2.3.4", "http", "members.example.com",
                80, "/nic/update?hostname=a&myip=1.2.3.4", "members.example.com"},
        GoodUrl{"HTTPS://Update.Example.COM", "https", "update.example.com", 443, "/", "update.example.com"},
        GoodUrl{"https://update.example:8443/a", "https", "update.example", 8443, "/a", "update.example:8443"},
        GoodUrl{"http://update.example:80/a", "http", "update.example", 80, "/a", "update.example"},
        GoodUrl{"http://update.example:/a", "http", "update.example", 80, "/a", "update.example"},
        GoodUrl{"http://192.0.2.1:8080?x=1", "http", "192.0.2.1", 8080, "/?x=1", "192.0.2.1:8080"},
        GoodUrl{"http://[2001:DB8::1]:81/p", "http", "2001:db8::1", 81, "/p", "[2001:db8::1]:81"},
        GoodUrl{"https://[::1]/", "https", "::1", 443, "/", "[::1]"},
        GoodUrl{"http://host/page#section", "http", "host", 80, "/page", "host"},
        GoodUrl{"http://user:secret@host/p", "http", "host", 80, "/p", "host"},
        GoodUrl{"http://host/a b?c=d e", "http", "host", 80, "/a%20b?c=d%20e", "host"},
        GoodUrl{"http://host/caf\xC3\xA9", "http", "host", 80, "/caf%C3%A9", "host"},
        GoodUrl{"http://host/already%20encoded", "http", "host", 80, "/already%20encoded", "host"}));

TEST(Url, KeepsUserInfoApartAndRebuildsTheRequestForm) {
  std::string error;
  const auto url = ParseUrl("http://user:secret@host:8080/p?q", error);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->userInfo, "user:secret");
  EXPECT_EQ(url->ToString(), "http://host:8080/p?q");  // no credentials in the request form
  EXPECT_EQ(url->HostAndPort(), "host:8080");
  const auto https = ParseUrl("https://[::1]/x", error);
  ASSERT_TRUE(https);
  EXPECT_EQ(https->HostAndPort(), "[::1]:443");
}

// Which hosts are this machine's loopback, the destinations that never go through a proxy.
TEST(Url, KnowsTheLoopbackHosts) {
  const std::pair<const char*, bool> cases[] = {
      {"http://127.0.0.1:8080/", true},      {"http://127.0.0.2/", true},
      {"http://127.255.255.254/", true},     {"http://127.1/", true},  // the resolver's short form
      {"http://2130706433/", true},          {"http://LOCALHOST/", true},
      {"http://localhost./", true},          {"https://[::1]/", true},
      {"http://[::ffff:127.0.0.1]/", true},  {"http://126.255.255.255/", false},
      {"http://128.0.0.1/", false},          {"http://192.0.2.1/", false},
      {"http://[::2]/", false},              {"http://[::ffff:192.0.2.1]/", false},
      {"http://localhost.example/", false},  {"http://mylocalhost/", false},
      {"http://127.0.0.1.example/", false},
  };
  for (const auto& [text, loopback] : cases) {
    std::string error;
    const auto url = ParseUrl(text, error);
    ASSERT_TRUE(url) << text << ": " << error;
    EXPECT_EQ(url->IsLoopback(), loopback) << text;
  }
}

class RefusesUrl : public ::testing::TestWithParam<const char*> {};

TEST_P(RefusesUrl, WithAReason) {
  std::string error;
  EXPECT_FALSE(ParseUrl(GetParam(), error));
  EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, RefusesUrl,
                         ::testing::Values("", "/relative/path", "members.example.com/nic/update",
                                           "ftp://host/file", "http://", "http:///path", "http://:80/",
                                           "http://host:0/", "http://host:65536/", "http://host:8o/",
                                           "http://[::1/", "http://[nonsense]/", "http://[::1]x/",
                                           "http://ho st/", "http://host/a\r\nX-Injected: 1",
                                           "http://host/\x01", "http://host\x7f/", "http://bad/host\t"));

struct Reference {
  const char* location;
  const char* expected;  // nullptr: refused
};

class ResolvesReference : public ::testing::TestWithParam<Reference> {};

TEST_P(ResolvesReference, AgainstTheBase) {
  std::string error;
  const auto base = ParseUrl("http://a.example/b/c/d;p?q", error);
  ASSERT_TRUE(base);
  const auto resolved = ResolveReference(*base, GetParam().location, error);
  if (!GetParam().expected) {
    EXPECT_FALSE(resolved) << resolved->ToString();
    return;
  }
  ASSERT_TRUE(resolved) << error;
  EXPECT_EQ(resolved->ToString(), GetParam().expected);
}

// The normal examples of RFC 3986, section 5.4.1, for the forms a redirect can take.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolvesReference,
    ::testing::Values(Reference{"g", "http://a.example/b/c/g"}, Reference{"./g", "http://a.example/b/c/g"},
                      Reference{"g/", "http://a.example/b/c/g/"}, Reference{"/g", "http://a.example/g"},
                      Reference{"//g.example/x", "http://g.example/x"},
                      Reference{"?y", "http://a.example/b/c/d;p?y"}, Reference{"g?y", "http://a.example/b/c/g?y"},
                      Reference{"#s", "http://a.example/b/c/d;p?q"}, Reference{"", "http://a.example/b/c/d;p?q"},
                      Reference{".", "http://a.example/b/c/"}, Reference{"..", "http://a.example/b/"},
                      Reference{"../g", "http://a.example/b/g"}, Reference{"../../g", "http://a.example/g"},
                      Reference{"../../../g", "http://a.example/g"}, Reference{"/./g", "http://a.example/g"},
                      Reference{"g/../h", "http://a.example/b/c/h"},
                      Reference{"https://secure.example:444/n?m", "https://secure.example:444/n?m"},
                      Reference{"/new path", "http://a.example/new%20path"},
                      Reference{"ftp://files.example/x", nullptr}, Reference{"mailto:x@example.com", nullptr},
                      Reference{"/a\r\nSet-Cookie: x", nullptr}));

}  // namespace
}  // namespace velmora::http
