#pragma once
// The console's changes that are made in memory and wait for their file to be written: per file
// (a list's file, or Conf.dat for a setting), in the order they were made, each with what takes
// it back and what follows once it is on disk (the jobs it queues). Used under the engine lock
// only; the states the tickets read are atomic, since a ticket's holder reads its state on its
// own thread.

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "protocol/records/list_type.h"
#include "service/engine/core/change_ticket.h"

namespace velmora::engine {

// The file a console's change waits for: one of the nine list files, or Conf.dat.
class ChangedFile {
 public:
  // A list stands for its file.
  constexpr ChangedFile(records::ListType list)  // NOLINT(google-explicit-constructor)
      : slot_(static_cast<uint32_t>(list) - records::kFirstListType) {}
  static constexpr ChangedFile Conf() { return ChangedFile(kListFiles); }

  constexpr size_t Slot() const { return slot_; }
  static constexpr size_t kCount = records::kLastListType - records::kFirstListType + 2;

 private:
  static constexpr size_t kListFiles = records::kLastListType - records::kFirstListType + 1;
  explicit constexpr ChangedFile(size_t slot) : slot_(slot) {}
  size_t slot_;
};

inline constexpr ChangedFile kConfFile = ChangedFile::Conf();

class WaitingChanges {
 public:
  // Notes a change just made that waits for `file`; its ticket.
  ChangeTicket Add(MonitorEngine& engine, ChangedFile file, std::function<void()> takeBack,
                   std::function<void()> onSaved = {});

  bool Any(ChangedFile file) const { return !Of(file).empty(); }
  size_t Count(ChangedFile file) const { return Of(file).size(); }

  // The file now holds its changes: each is saved, and what follows it runs, in order.
  void Saved(ChangedFile file);
  // The file could not be written, for `reason`: its changes are taken back, the last made first,
  // so that what the service holds is again what the file holds.
  void TakeBack(ChangedFile file, const std::string& reason);

 private:
  struct Change {
    std::function<void()> takeBack;
    std::function<void()> onSaved;
    std::shared_ptr<ChangeOutcome> outcome;
  };

  std::vector<Change>& Of(ChangedFile file) { return files_[file.Slot()]; }
  const std::vector<Change>& Of(ChangedFile file) const { return files_[file.Slot()]; }

  std::array<std::vector<Change>, ChangedFile::kCount> files_;
};

}  // namespace velmora::engine
