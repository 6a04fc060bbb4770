/*
 * Tests Resolve with a five-second deadline. Numeric IPv4 and IPv6 addresses come back as one
 * address formatted with their port. A name such as localhost yields a loopback address. Empty,
 * embedded-NUL and malformed names fail with an error code and a "cannot resolve" message.
 */
#include "platform/tls/resolver.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <chrono>

namespace velmora::tls {
namespace {

using namespace std::chrono_literals;

ResolveResult ResolveSoon(const std::string& host, uint16_t port) {
  return Resolve(host, port, std::chrono::steady_clock::now() + 5s);
}

TEST(Resolver, NumericAddressesOfBothFamilies) {
  const ResolveResult v4 = ResolveSoon("192.0.2.7", 8080);
  ASSERT_EQ(v4.addresses.size(), 1u) << v4.errorText;
  EXPECT_EQ(v4.addresses[0].family, AF_INET);
  EXPECT_EQ(v4.addresses[0].ToString(), "192.0.2.7:8080");

  const ResolveResult v6 = ResolveSoon("2001:db8::1", 443);
  ASSERT_EQ(v6.addresses.size(), 1u) << v6.errorText;
  EXPECT_EQ(v6.addresses[0].family, AF_INET6);
  EXPECT_EQ(v6.addresses[0].ToString(), "[2001:db8::1]:443");
}

TEST(Resolver, NamesGoThroughTheResolver) {
  const ResolveResult result = ResolveSoon("localhost", 80);
  ASSERT_FALSE(result.addresses.empty()) << result.errorText;
  EXPECT_EQ(result.error, 0);
  bool loopback = false;
  for (const SocketAddress& address : result.addresses) {
    loopback |= address.ToString() == "127.0.0.1:80" || address.ToString() == "[::1]:80";
  }
  EXPECT_TRUE(loopback);
}

TEST(Resolver, UnusableNamesFail) {
  // The middle name is built with an explicit length of 8, so the NUL stays inside the string.
  for (const std::string& name : {std::string(), std::string("bad\0name", 8), std::string("a..b..c")}) {
    const ResolveResult result = ResolveSoon(name, 80);
    EXPECT_TRUE(result.addresses.empty());
    EXPECT_NE(result.error, 0);
    EXPECT_NE(result.errorText.find("cannot resolve"), std::string::npos);
  }
}

}  // namespace
}  // namespace velmora::tls
