// Encoding and decoding the list files of 10 000 accounts and 10 000 ICMP checks.

#include <benchmark/benchmark.h>

#include <string>

#include "service/engine/records/ddns_account.h"
#include "service/engine/records/icmp_check.h"
#include "service/engine/records/list_codec.h"

namespace {

namespace records = velmora::records;
using namespace velmora::engine;

// Each run encodes or decodes one file of this many records.
constexpr int kItems = 10000;

std::vector<std::shared_ptr<DdnsAccount>> Accounts() {
  std::vector<std::shared_ptr<DdnsAccount>> accounts;
  // Every account is given these same 200 settings bytes.
  const std::vector<uint8_t> settings(200, 0x5A);  // a provider's settings record
  for (int i = 0; i < kItems; ++i) {
    records::DdnsAccountFields fields;
    // The plug-in ids cycle through 30 values from 0x100.
    fields.pluginId = 0x100 + static_cast<uint32_t>(i % 30);
    fields.methodId = 1;
    fields.id = static_cast<uint32_t>(i + 1);
    fields.status = 2;
    fields.settings = records::ByteString::FromBytes(settings);
    fields.name = records::ByteString::FromText("host" + std::to_string(i) + ".dyn.example.net");
    fields.accountType = records::ByteString::FromText("DynDns");
    accounts.push_back(std::make_shared<DdnsAccount>(fields));
  }
  return accounts;
}

std::vector<std::shared_ptr<IcmpCheck>> Pings() {
  std::vector<std::shared_ptr<IcmpCheck>> pings;
  for (int i = 0; i < kItems; ++i) {
    records::IcmpCheckFields fields;
    fields.check.id = static_cast<uint32_t>(i + 1);
    fields.target =
        records::ByteString::FromText("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256));
    pings.push_back(std::make_shared<IcmpCheck>(fields));
  }
  return pings;
}

template <typename Record>
std::vector<uint8_t> Encode(const std::vector<std::shared_ptr<Record>>& records) {
  // Every record answers a non-null pointer, so EncodeList measures and writes all of them.
  return EncodeList(records, [](const std::shared_ptr<Record>& record) { return record.get(); });
}

template <typename Record>
void BM_Encode(benchmark::State& state, const std::vector<std::shared_ptr<Record>>& records) {
  // The last file's size; every iteration builds the same file, so iterations times this size is
  // the bytes encoded.
  size_t bytes = 0;
  for (auto _ : state) {
    const auto file = Encode(records);
    bytes = file.size();
    // Keeps the encoded file from being optimized away, since nothing else reads it.
    benchmark::DoNotOptimize(file.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

template <typename Record>
void BM_Decode(benchmark::State& state, const std::vector<std::shared_ptr<Record>>& records,
               records::ListType list) {
  // Encoded once, before the timed loop, so only DecodeList is measured.
  const auto file = Encode(records);
  for (auto _ : state) {
    const auto decoded = DecodeList<Record>(file, list);
    // A decode that stopped early at damage would look faster than a whole one; the run is flagged
    // instead.
    if (decoded.size() != records.size()) state.SkipWithError("wrong number of records");
    benchmark::DoNotOptimize(decoded.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

// The records are built before BM_Encode or BM_Decode enter their timed loops, so building them is
// not measured.
void BM_EncodeAccounts(benchmark::State& state) { BM_Encode(state, Accounts()); }
void BM_DecodeAccounts(benchmark::State& state) { BM_Decode(state, Accounts(), records::ListType::kDdns); }
void BM_EncodeIcmpChecks(benchmark::State& state) { BM_Encode(state, Pings()); }
void BM_DecodeIcmpChecks(benchmark::State& state) { BM_Decode(state, Pings(), records::ListType::kIcmp); }

BENCHMARK(BM_EncodeAccounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAccounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeIcmpChecks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeIcmpChecks)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which runs the four registered benchmarks.
BENCHMARK_MAIN();
