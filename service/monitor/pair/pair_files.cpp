// The pair's two records and their files: Activ.dat and Stdby.dat, as loaded at start-up, saved
// when they changed, and replaced by a console's save.
#include "platform/persist/atomic_file.h"
#include "platform/persist/le_writer.h"
#include "service/engine/settings/damaged_data_file.h"
#include "service/monitor/pair/pair_role.h"

namespace velmora::pair {

namespace {

constexpr const char* kStandbyFile = "Stdby.dat";
constexpr const char* kActiveFile = "Activ.dat";
// A state file of the pair larger than this is not read but set aside as a damaged one: the
// records, the release action and the taken-over addresses take a few KiB even with hundreds of
// servers.
constexpr size_t kMaxStateFileBytes = size_t{16} * 1024 * 1024;

}  // namespace

std::optional<std::vector<uint8_t>> PairRole::ReadStateFile(const std::string& name) {
  std::string unread;
  auto bytes = engine::ReadDataFile(engine_.Context().settings.GetDataFolder() + name, kMaxStateFileBytes, unread);
  if (!unread.empty()) Log(unread);
  return bytes;
}

void PairRole::LoadStandbyFile() {
  engine::ScopedLock lock(engine_.Lock());
  const auto bytes = ReadStateFile(kStandbyFile);
  if (bytes && !bytes->empty()) standby_.Read(*bytes);
}

void PairRole::LoadActiveFile() {
  engine::ScopedLock lock(engine_.Lock());
  const auto bytes = ReadStateFile(kActiveFile);
  if (bytes && !bytes->empty()) active_.Read(*bytes);
}

// A file that cannot be written leaves its record dirty, so the next save tries again.
void PairRole::SaveStandbyFile() {
  engine::ScopedLock lock(engine_.Lock());
  const auto bytes = standby_.Write();
  if (!persist::WriteFileAtomic(engine_.Context().settings.GetDataFolder() + kStandbyFile, bytes)) standby_.MarkDirty();
}

void PairRole::SaveActiveFile() {
  engine::ScopedLock lock(engine_.Lock());
  const auto bytes = active_.Write();
  if (!persist::WriteFileAtomic(engine_.Context().settings.GetDataFolder() + kActiveFile, bytes)) active_.MarkDirty();
}

namespace {

// The bytes `record` would be stored as with the fields read from `data`.
template <typename Record>
std::vector<uint8_t> StoredBytes(std::span<const uint8_t> data) {
  Record candidate;
  candidate.Read(data);
  return candidate.Write();
}

}  // namespace

std::optional<std::vector<uint8_t>> PairRole::SetStandbyData(std::span<const uint8_t> data, std::string* error) {
  engine::ScopedLock lock(engine_.Lock());
  if (!engine_.SaveChange(kStandbyFile, StoredBytes<StandbyData>(data), error)) return std::nullopt;
  const ha::StandbyFields before = standby_.Fields();
  standby_.Reset();
  standby_.Read(data);  // what the file now holds, so the record is not dirty
  // An address this standby added stays its own to give back while the record still has its
  // server taken over.
  KeepTakenOverAddresses(before);
  return GetStandbyText();
}

std::optional<std::vector<uint8_t>> PairRole::SetActiveData(std::span<const uint8_t> data, std::string* error) {
  engine::ScopedLock lock(engine_.Lock());
  if (!engine_.SaveChange(kActiveFile, StoredBytes<ActiveData>(data), error)) return std::nullopt;
  // What this node holds does not change with its settings: forgetting it would leave the
  // production address on the interface with nothing to give it up at the next fail-over.
  const int32_t action = active_.ReleaseAction();
  const uint32_t context = active_.TakeoverContext();
  active_.Reset();
  active_.Read(data);
  active_.SetReleaseAction(action);
  active_.SetTakeoverContext(context);
  return GetActiveText();
}

std::vector<uint8_t> PairRole::GetStandbyText() {
  persist::LeWriter w;
  ha::WriteStandby(w, standby_.Fields());
  return w.Take();
}

std::vector<uint8_t> PairRole::GetActiveText() {
  persist::LeWriter w;
  ha::WriteActive(w, active_.Fields());
  return w.Take();
}

}  // namespace velmora::pair
