#pragma once
// What the provider workers' tests of the three update libraries share: settings records built
// field by field, one update run against the loopback provider, and the request and reply
// tables.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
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
  RecordBuilder& U16(uint16_t v);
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
Outcome RunUpdate(const com::ComPtr<plugins::IIPUpdate>& worker, const std::string& proxy,
                  const std::vector<uint8_t>* record, const std::string& address);
// The status and message the worker reports now.
Outcome Report(const com::ComPtr<plugins::IIPUpdate>& worker, com::HRESULT result = com::S_OK);

// The address every table updates with.
inline constexpr char kTableAddress[] = "203.0.113.7";

// A row of a provider family's request table: the worker and its record, and the URL and
// Authorization header ("" for none) of the one GET it sends for kTableAddress. An https URL's
// host is served with a certificate the worker must verify. A family instantiates the test
// ProviderRequests.CarryTheRecordsSettings with its rows.
struct RequestCase {
  const char* name;
  CreateFn create;
  RecordBuilder record;
  std::string url;
  std::string authorization;
};
inline void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }
class ProviderRequests : public ::testing::TestWithParam<RequestCase> {};

// A row of a provider family's reply table: a reply body, the parser's status and message. A
// family instantiates ProviderReplies.GiveTheirStatusAndMessage with its rows.
struct ReplyCase {
  const char* name;
  std::function<int16_t(std::string_view body, std::string& message)> parse;
  std::string body;
  int16_t status;
  std::string message;
};
inline void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name << " " << ::testing::PrintToString(c.body); }
class ProviderReplies : public ::testing::TestWithParam<ReplyCase> {};

// Test names of the tables' rows: the row's name, and its index where names repeat.
inline std::string RowName(const ::testing::TestParamInfo<RequestCase>& row) { return row.param.name; }
inline std::string NumberedRowName(const ::testing::TestParamInfo<ReplyCase>& row) {
  return row.param.name + std::to_string(row.index);
}

}  // namespace velmora::testing
