/*
 * Holds the steps both GnuDIP clients share: checking a mode, proving the password for a salt, and
 * reading the return code.
 */
#include "plugins/brantix/gnudip/gnudip_request.h"

#include "platform/crypto/md5.h"

namespace velmora::brantix {

bool IsGnuDipMode(uint32_t mode) { return mode <= kGnuDipServerAddress; }

bool GnuDipDigest(std::string_view password, std::string_view salt, std::string& digest) {
  std::string first;
  if (!crypto::Md5Hex(password, first)) return false;
  first += '.';
  first += salt;
  return crypto::Md5Hex(first, digest);
}

// The match is exact, so "00" refuses an update.
int GnuDipResult(uint32_t mode, std::string_view returnCode) {
  return returnCode == (mode == kGnuDipOffline ? "2" : "0") ? kGnuDipAccepted : kGnuDipRefused;
}

}  // namespace velmora::brantix
