/*
 * Checks which algorithm spellings map to which wire names and which are refused, and which status
 * code CheckTsigKey gives each kind of unusable key.
 */
#include "platform/dns/tsig_key.h"

#include <gtest/gtest.h>

namespace velmora::dns {
namespace {

TEST(TsigAlgorithmName, NamesTheAlgorithmsThatCanSign) {
  const std::pair<const char*, const char*> known[] = {
      {"", "hmac-sha256."},
      {"hmac-sha256", "hmac-sha256."},
      {"HMAC-SHA256.", "hmac-sha256."},
      {"hmac-sha1", "hmac-sha1."},
      {"hmac-sha512", "hmac-sha512."},
      {"hmac-md5", "hmac-md5.sig-alg.reg.int."},
      {"hmac-md5.sig-alg.reg.int.", "hmac-md5.sig-alg.reg.int."},
  };
  // value_or("") turns a missing name into text that matches none of the expected wire names.
  for (const auto& [text, wire] : known) EXPECT_EQ(TsigAlgorithmName(text).value_or(""), wire) << text;
  // Matching is exact after lowercasing and dropping one final dot, so a leading space or an extra
  // suffix is not trimmed away.
  for (const char* unknown : {"hmac-sha224", "hmac-sha384", "sha256", "gss-tsig", "hmac-sha256x", " hmac-sha256"}) {
    EXPECT_FALSE(TsigAlgorithmName(unknown)) << unknown;
  }
}

TEST(CheckTsigKey, RefusesKeysThatCannotSign) {
  const std::string secret = "c2BjotM3IAW3pVMkJT8dCDIwLYS2WOU1";
  EXPECT_TRUE(CheckTsigKey({"velmora-key", secret, ""}).ok());
  EXPECT_TRUE(CheckTsigKey({"velmora-key.", secret, "hmac-sha1"}).ok());
  EXPECT_EQ(CheckTsigKey({"", secret, ""}).code, kNoCredentials);
  EXPECT_EQ(CheckTsigKey({"velmora-key", "", ""}).code, kNoCredentials);
  // "a..b" is not empty, so it gets past the first check and fails only when ldns parses it as a
  // DNS name.
  EXPECT_EQ(CheckTsigKey({"a..b", secret, ""}).code, kNoCredentials) << "an empty label";
  EXPECT_EQ(CheckTsigKey({"velmora-key", "not base64!", ""}).code, kInvalidSecret);
  EXPECT_EQ(CheckTsigKey({"velmora-key", secret, "hmac-sha384"}).code, kUnknownAlgorithm);
  EXPECT_EQ(CheckTsigKey({"velmora-key", secret, "hmac-sha224"}).code, kUnknownAlgorithm);
}

}  // namespace
}  // namespace velmora::dns
