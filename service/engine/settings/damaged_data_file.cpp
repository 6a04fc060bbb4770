/*
 * Reads a data file under a size cap and turns each failure into one log line. A file that is too
 * large is moved aside through KeepDamagedDataFile. Any other read error is reported with the
 * file's base name. KeepDamagedDataFile builds its line from the problem and the copy's new name,
 * or from the reason the file could not be kept aside.
 */
#include "service/engine/settings/damaged_data_file.h"

#include "platform/persist/atomic_file.h"

namespace velmora::engine {

namespace {

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadDataFile(const std::string& path, size_t maxBytes, std::string& note,
                                                 bool* setAside) {
  std::string error;
  bool tooLarge = false;
  auto bytes = persist::ReadFile(path, maxBytes, &error, &tooLarge);
  // `setAside` reports only the size case; other failures leave it false.
  if (setAside) *setAside = tooLarge;
  if (tooLarge) {
    note = KeepDamagedDataFile(path, "it holds more than " + std::to_string(maxBytes) + " bytes");
  } else if (!bytes && !error.empty()) {
    note = BaseName(path) + " was not read (" + error + "); the service starts without it";
  }
  return bytes;
}

std::string KeepDamagedDataFile(const std::string& path, const std::string& problem) {
  const std::string head = BaseName(path) + " could not be read whole (" + problem + ")";
  std::string error;
  const auto kept = persist::KeepDamagedFile(path, &error);
  // When the move fails, the line still names the problem and adds the error from KeepDamagedFile.
  if (!kept) return head + " and could not be kept aside: " + error;
  return head + "; it was kept as " + BaseName(*kept) + " and the service starts with what could be read";
}

}  // namespace velmora::engine
