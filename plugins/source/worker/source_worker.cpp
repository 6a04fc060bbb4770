#include "plugins/source/worker/source_worker.h"

#include <arpa/inet.h>

namespace velmora::source {

bool IsPublishableAddress(uint32_t address) {
  const uint32_t host = ntohl(address);
  return host != 0 && (host >> 24) != 127;
}

std::string DottedAddress(uint32_t address) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

HRESULT ReportAddress(uint32_t address, BSTR* out) {
  if (out == nullptr) return com::E_POINTER;
  // Checked before anything is written, so a refused address leaves *out as it was.
  if (!IsPublishableAddress(address)) return com::E_FAIL;
  return com::ComTry([&] {
    *out = DottedAddress(address);
    return com::S_OK;
  });
}

}  // namespace velmora::source
