/*
 * Shared helpers and two parameterized tests for the update workers. RecordBuilder appends fields
 * little-endian into one byte vector, RunUpdate drives a worker through SetProxy, SetData and
 * DoEntryPoint, and Report collects its status and message. CarryTheRecordsSettings runs one table
 * row against a fresh ProviderServer and checks the single request it gets.
 * GiveTheirStatusAndMessage feeds a reply body straight to the family's parser.
 */
#include "testsupport/provider_server/provider_test_support.h"

#include "testsupport/provider_server/provider_server.h"

namespace velmora::testing {

com::ComPtr<plugins::IIPUpdate> MakeWorker(CreateFn create) {
  com::ComPtr<plugins::IIPUpdate> worker;
  EXPECT_EQ(create(plugins::IIPUpdate::kIid, worker.PutVoid()), com::S_OK);
  return worker;
}

RecordBuilder& RecordBuilder::U32(uint32_t v) {
  // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return *this;
}

RecordBuilder& RecordBuilder::U16(uint16_t v) {
  bytes_.push_back(static_cast<uint8_t>(v));
  bytes_.push_back(static_cast<uint8_t>(v >> 8));
  return *this;
}

RecordBuilder& RecordBuilder::Text(const std::string& text) {
  // The length counts only the characters: "ab" becomes 02 00 00 00 'a' 'b'.
  U32(static_cast<uint32_t>(text.size()));
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  return *this;
}

RecordBuilder& RecordBuilder::TextZ(const std::string& text) {
  // Here the length includes the terminating zero, so "ab" becomes 03 00 00 00 'a' 'b' 00.
  U32(static_cast<uint32_t>(text.size() + 1));
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  bytes_.push_back(0);
  return *this;
}

RecordBuilder& RecordBuilder::Hosts(const std::vector<std::string>& hosts) {
  // A host list is its count followed by each host in the same Text form.
  U32(static_cast<uint32_t>(hosts.size()));
  for (const auto& host : hosts) Text(host);
  return *this;
}

RecordBuilder& RecordBuilder::HostsZ(const std::vector<std::string>& hosts) {
  U32(static_cast<uint32_t>(hosts.size()));
  for (const auto& host : hosts) TextZ(host);
  return *this;
}

Outcome RunUpdate(const com::ComPtr<plugins::IIPUpdate>& worker, const std::string& proxy,
                  const std::vector<uint8_t>* record, const std::string& address) {
  EXPECT_EQ(worker->SetProxy(proxy), com::S_OK);
  // Without a record SetData is skipped, leaving the worker's settings as created.
  if (record != nullptr) {
    EXPECT_EQ(worker->SetData(plugins::SettingsToVariant(*record)), com::S_OK);
  }
  // Status and message are read after DoEntryPoint returns, with its result kept beside them.
  return Report(worker, worker->DoEntryPoint(address));
}

Outcome Report(const com::ComPtr<plugins::IIPUpdate>& worker, com::HRESULT result) {
  Outcome outcome;
  outcome.result = result;
  EXPECT_EQ(worker->GetErrorStatus(&outcome.status), com::S_OK);
  EXPECT_EQ(worker->GetErrorMessage(&outcome.message), com::S_OK);
  return outcome;
}

TEST_P(ProviderRequests, CarryTheRecordsSettings) {
  const RequestCase& c = GetParam();
  std::vector<std::string> httpsHosts;
  if (c.url.starts_with("https://")) {
    const std::string rest = c.url.substr(8);
    httpsHosts.push_back(rest.substr(0, rest.find('/')));
  }
  ProviderServer provider(httpsHosts);
  // Any 200 body serves here; this test checks only the request, not how the reply is parsed.
  provider.Reply(ScriptedResponse::WithLength(200, "whatever"));
  auto worker = MakeWorker(c.create);
  const auto outcome = RunUpdate(worker, provider.ProxySetting(), &c.record.Bytes(), kTableAddress);
  EXPECT_EQ(outcome.result, com::S_OK);

  // ASSERT stops before indexing when the worker sent no request or more than one.
  ASSERT_EQ(provider.Requests().size(), 1u);
  const auto request = provider.Requests()[0];
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.url, c.url);
  // A request is tunnelled exactly when the row's URL is https.
  EXPECT_EQ(request.tls, !httpsHosts.empty());
  // An empty authorization in the row means the header must be absent, not merely empty.
  EXPECT_EQ(request.HasHeader("Authorization"), !c.authorization.empty());
  EXPECT_EQ(request.Header("Authorization"), c.authorization);
  EXPECT_EQ(request.Header("User-Agent"), SystemUserAgent());
}

TEST_P(ProviderReplies, GiveTheirStatusAndMessage) {
  std::string message;
  // The parser gets the body alone; no worker or server is involved.
  EXPECT_EQ(GetParam().parse(GetParam().body, message), GetParam().status);
  EXPECT_EQ(message, GetParam().message);
}

}  // namespace velmora::testing
