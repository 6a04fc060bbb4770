/*
 * Lays out the active and standby records field by field in a fixed order. WriteActive and
 * WriteStandby go through LeWriter. The readers go through FillReader, which lets a short input
 * fill what it can and leaves the rest at the struct defaults. ReadStandby reads its header, then
 * a bounded server count, then calls ReadServer for each entry. ReadServer in turn reads a bounded
 * count of bound checks. CheckFailed and ResetAfterFailback keep the unstored failure counts of a
 * server's checks.
 */
#include "protocol/ha/ha_records.h"

#include <algorithm>
#include <cstring>

namespace velmora::ha {

namespace {

// Reads fields from a byte span the way a stream read fills a buffer: a field cut short by the
// end of the input takes the bytes that are there and keeps its other bytes as they were.
class FillReader {
 public:
  explicit FillReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // `pos_` never passes the end, so the subtraction cannot wrap. A short field copies what is
  // there and advances to the end.
  bool Fill(void* out, size_t n) {
    const size_t take = std::min(n, bytes_.size() - pos_);
    if (take > 0) std::memcpy(out, bytes_.data() + pos_, take);
    pos_ += take;
    return take == n;
  }
  bool U8(uint8_t& v) { return Fill(&v, 1); }
  bool U32(uint32_t& v) {
    // The buffer starts with the current bytes of `v`, so a cut field keeps its other bytes. For
    // example, a default port of 42556 (0xA63C) with one input byte 0x11 becomes 0xA611.
    uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                    static_cast<uint8_t>(v >> 24)};
    const bool whole = Fill(b, 4);
    v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
        static_cast<uint32_t>(b[3]) << 24;
    return whole;
  }
  template <size_t N>
  bool Text(std::array<char, N>& field) {
    // The whole array is the field. Bytes past a short input keep their zero defaults.
    return Fill(field.data(), N);
  }
  // An i32 count: negative reads as 0, and no count goes beyond kMaxRecordEntries.
  uint32_t Count() {
    uint32_t raw = 0;
    // Raw starts at 0, so a cut count keeps zeros in the missing high bytes.
    U32(raw);  // a count cut short counts with the bytes that are there
    const int32_t count = static_cast<int32_t>(raw);
    // Read as i32: 0xFFFFFFFF (-1) and 0x80000000 both give 0. 0x7FFFFFFF is cut to
    // kMaxRecordEntries.
    if (count <= 0) return 0;
    return std::min(static_cast<uint32_t>(count), kMaxRecordEntries);
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

template <size_t N>
void WriteField(persist::LeWriter& w, const std::array<char, N>& field) {
  w.WriteRaw(field.data(), N);
}

void ReadServer(FillReader& r, MonitoredServer& s) {
  uint32_t version = 0;
  // The stored version is discarded; `s.version` keeps its default 1.
  r.U32(version);  // dropped
  r.Text(s.name);
  r.Text(s.dnsAccount);
  r.U32(s.procedure);
  r.U32(s.address);
  r.U32(s.mask);
  r.U8(s.takenOver);
  const uint32_t checks = r.Count();
  // Checks beyond the input are appended with defaults, and each failureCount starts at 0.
  s.boundChecks.resize(checks);
  for (BoundCheck& c : s.boundChecks) {
    r.U32(c.key);
    r.U32(c.threshold);
    r.U32(c.checkKind);
  }
}

}  // namespace

// Only the first check with a matching key is counted. The comparison is signed: with threshold 2,
// the third failure returns true.
bool MonitoredServer::CheckFailed(uint32_t checkKey) {
  if (takenOver || boundChecks.empty()) return false;
  for (BoundCheck& c : boundChecks) {
    if (c.key != checkKey) continue;
    ++c.failureCount;
    return static_cast<int32_t>(c.failureCount) > static_cast<int32_t>(c.threshold);
  }
  return false;
}

void MonitoredServer::ResetAfterFailback() {
  // Clearing `takenOver` lets CheckFailed count again.
  takenOver = 0;
  for (BoundCheck& c : boundChecks) c.failureCount = 0;
}

void WriteActive(persist::LeWriter& w, const ActiveFields& f) {
  w.WriteU32(f.version);
  w.WriteU32(f.standbyPort);
  w.WriteU32(f.standbyAddress);
  w.WriteU8(f.shutdownAtFailover);
  // The struct's `reserved` is never written, so a stray value in memory still writes as 0.
  w.WriteU8(0);  // reserved
  w.WriteU8(f.connectAtStartup);
  w.WriteU8(f.useComputerName);
  // 16 bytes of numbers and flags plus 128 + 64 bytes of fixed text give the 208 bytes of
  // kActiveRecordSize.
  WriteField(w, f.computerId);
  WriteField(w, f.interfaceMac);
}

ActiveFields ReadActive(std::span<const uint8_t> bytes) {
  ActiveFields f;
  FillReader r(bytes);
  uint32_t version = 0;
  // Because the version is dropped, a read record always writes back version 1.
  r.U32(version);  // dropped
  r.U32(f.standbyPort);
  r.U32(f.standbyAddress);
  r.U8(f.shutdownAtFailover);
  uint8_t reserved = 0;
  r.U8(reserved);  // always 0 in the record
  r.U8(f.connectAtStartup);
  r.U8(f.useComputerName);
  r.Text(f.computerId);
  r.Text(f.interfaceMac);
  return f;
}

void WriteStandby(persist::LeWriter& w, const StandbyFields& f) {
  w.WriteU32(f.version);
  w.WriteU8(f.listenAtStartup);
  w.WriteU8(f.updateAllDns);
  w.WriteU8(0);  // reserved
  w.WriteU32(f.port);
  w.WriteU32(f.listenAddress);
  WriteField(w, f.interfaceMac);
  // Counts are written as i32, matching Count on the read side.
  w.WriteI32(static_cast<int32_t>(f.servers.size()));
  for (const MonitoredServer& s : f.servers) {
    // Each server takes 4 + 128 + 128 + 12 + 1 + 4 = 277 bytes, plus 12 for each bound check. The
    // order here must match ReadServer.
    w.WriteU32(s.version);
    WriteField(w, s.name);
    WriteField(w, s.dnsAccount);
    w.WriteU32(s.procedure);
    w.WriteU32(s.address);
    w.WriteU32(s.mask);
    w.WriteU8(s.takenOver);
    w.WriteI32(static_cast<int32_t>(s.boundChecks.size()));
    for (const BoundCheck& c : s.boundChecks) {
      w.WriteU32(c.key);
      w.WriteU32(c.threshold);
      w.WriteU32(c.checkKind);
    }
  }
}

StandbyFields ReadStandby(std::span<const uint8_t> bytes) {
  StandbyFields f;
  FillReader r(bytes);
  uint32_t version = 0;
  r.U32(version);  // dropped
  r.U8(f.listenAtStartup);
  r.U8(f.updateAllDns);
  uint8_t reserved = 0;
  r.U8(reserved);  // always 0 in the record
  r.U32(f.port);
  r.U32(f.listenAddress);
  r.Text(f.interfaceMac);
  // A count is bounded before the resize, so a damaged record cannot allocate more than
  // kMaxRecordEntries servers.
  const uint32_t servers = r.Count();
  f.servers.resize(servers);
  for (MonitoredServer& s : f.servers) ReadServer(r, s);
  return f;
}

}  // namespace velmora::ha
