/*
 * Validates TSIG keys before signing. It maps an algorithm's spelling to its wire name through a
 * fixed table, parses the key name with ldns, and decodes the secret with OpenSSL.
 */
#include "platform/dns/tsig_key.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/dns/ldns_include.h"

namespace velmora::dns {

namespace {

struct Algorithm {
  std::string_view shortName;
  std::string_view wireName;
};
// The long hmac-md5 spelling appears without its final dot because TsigAlgorithmName strips one
// dot before comparing.
constexpr Algorithm kAlgorithms[] = {
    {"hmac-md5", "hmac-md5.sig-alg.reg.int."},
    {"hmac-md5.sig-alg.reg.int", "hmac-md5.sig-alg.reg.int."},
    {"hmac-sha1", "hmac-sha1."},
    {"hmac-sha256", "hmac-sha256."},
    {"hmac-sha512", "hmac-sha512."},
};
constexpr std::string_view kDefaultAlgorithm = "hmac-sha256";

bool IsDnsName(const std::string& text) {
  if (text.empty()) return false;
  ldns_rdf* name = nullptr;
  const bool ok = ldns_str2rdf_dname(&name, text.c_str()) == LDNS_STATUS_OK;
  ldns_rdf_deep_free(name);
  return ok;
}

// Base64 text in whole groups of four characters, as key files hold secrets.
bool IsBase64Secret(const std::string& secret) {
  if (secret.empty() || secret.size() % 4 != 0) return false;
  // Three bytes per group of four characters, plus one; for example, 44 characters give a 34-byte
  // buffer.
  std::vector<unsigned char> bytes(secret.size() / 4 * 3 + 1);
  // EVP_DecodeBlock returns -1 for a character outside the alphabet, so only a positive length
  // passes.
  return EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(secret.data()),
                         static_cast<int>(secret.size())) > 0;
}

}  // namespace

std::optional<std::string> TsigAlgorithmName(std::string_view text) {
  std::string name(text.empty() ? kDefaultAlgorithm : text);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  // Only one final dot is removed, so "hmac-sha256.." matches nothing.
  if (name.ends_with('.')) name.pop_back();
  for (const Algorithm& algorithm : kAlgorithms) {
    if (algorithm.shortName == name) return std::string(algorithm.wireName);
  }
  return std::nullopt;
}

Status CheckTsigKey(const TsigKey& key) {
  // The order of the checks decides which code a key with several faults gets.
  if (key.name.empty() || key.secret.empty()) return {kNoCredentials, "a signed update needs a key name and a secret"};
  if (!IsDnsName(key.name)) return {kNoCredentials, "the key name is no DNS name"};
  if (!IsBase64Secret(key.secret)) return {kInvalidSecret, "the key's secret is no base64 text"};
  if (!TsigAlgorithmName(key.algorithm)) {
    return {kUnknownAlgorithm,
            "unknown signing algorithm (hmac-md5, hmac-sha1, hmac-sha256 and hmac-sha512 are known)"};
  }
  return {};
}

}  // namespace velmora::dns
