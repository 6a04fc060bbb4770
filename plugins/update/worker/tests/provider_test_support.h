#pragma once
// What the provider workers' tests share: settings records built field by field, and one update
// run against the loopback provider.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/unknown.h"
#include "plugins/common/plugin_interfaces.h"
#include "plugins/common/settings_record.h"

namespace velmora::testing {

using CreateFn = com::HRESULT (*)(const com::Guid&, void**);

// A fresh worker made by its creation function.
com::ComPtr<plugins::IIPUpdate> MakeWorker(CreateFn create);

// A settings record, field by field, little-endian: u32 flags and counts; texts as a u32 length
// and the bytes, with the terminating zero counted and stored (TextZ, HostsZ) or without it
// (Text, Hosts).
class RecordBuilder {
 public:
  RecordBuilder& U32(uint32_t v);
  RecordBuilder& Text(const std::string& text);
  RecordBuilder& TextZ(const std::string& text);
  RecordBuilder& Hosts(const std::vector<std::string>& hosts);
  RecordBuilder& HostsZ(const std::vector<std::string>& hosts);
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// What a worker reported after DoEntryPoint.
struct Outcome {
  com::HRESULT result = com::S_OK;
  int16_t status = 0;
  std::string message;
};

// SetProxy (leading to `proxy`), SetData with the record (none when `record` is null), then
// DoEntryPoint with the address.
Outcome RunUpdate(const com::ComPtr<plugins::IIPUpdate>& worker, const std::string& proxy, const std::vector<uint8_t>* record,
                  const std::string& address);
// The status and message the worker reports now.
Outcome Report(const com::ComPtr<plugins::IIPUpdate>& worker, com::HRESULT result = com::S_OK);

}  // namespace velmora::testing
