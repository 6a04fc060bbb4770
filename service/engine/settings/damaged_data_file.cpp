#include "service/engine/settings/damaged_data_file.h"

#include "platform/persist/atomic_file.h"

namespace velmora::engine {

namespace {

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadDataFile(const std::string& path, std::string& note) {
  std::string error;
  auto bytes = persist::ReadFile(path, SIZE_MAX, &error);
  if (!bytes && !error.empty()) note = BaseName(path) + " was not read (" + error + "); the service starts without it";
  return bytes;
}

std::string KeepDamagedDataFile(const std::string& path, const std::string& problem) {
  const std::string head = BaseName(path) + " could not be read whole (" + problem + ")";
  std::string error;
  const auto kept = persist::KeepDamagedFile(path, &error);
  if (!kept) return head + " and could not be kept aside: " + error;
  return head + "; it was kept as " + BaseName(*kept) + " and the service starts with what could be read";
}

}  // namespace velmora::engine
