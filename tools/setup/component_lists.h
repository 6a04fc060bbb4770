#pragma once
// The plug-in lists that the installation writes: for each kind (Source, Update, Notification)
// the ProgIDs on offer, as values component1, component2, ... under the service's key (worker
// classes) and the console's key (view classes).
//
// They come from list files, one per plug-in library, read in file-name order:
//   # side  kind          ProgID
//   service Source        Source.RemoteObj
//   console Source        Source.Remote
// Within a kind the lines are in PluginId order, and the files are numbered so that libraries
// of one kind follow each other in PluginId order too (20-update.list before 30-brantix.list).

#include <map>
#include <string>
#include <vector>

#include "platform/product/product_info.h"

namespace velmora::setup {

inline constexpr const char* kServiceKey = product::kServiceRegistryKey;
inline constexpr const char* kConsoleKey = product::kConsoleRegistryKey;

struct ComponentEntry {
  std::string side;  // "service" or "console"
  std::string kind;  // "Source", "Update" or "Notification"
  std::string progId;
};

// Parses one list file's text; false with `error` naming the line when a line is malformed.
bool ParseComponentList(const std::string& text, std::vector<ComponentEntry>& out, std::string& error);
// Reads every "*.list" file in `folder`, in file-name order; a missing folder holds no lists.
bool ReadComponentLists(const std::string& folder, std::vector<ComponentEntry>& out, std::string& error);

// Writes the component%d values of every kind that `entries` name, under the service's and the
// console's keys, replacing what was there. Entries whose ProgID is not registered are left out
// and reported in `skipped`. Returns false with `error` when the registry cannot be written.
bool WriteComponentLists(const std::vector<ComponentEntry>& entries, std::vector<std::string>& skipped,
                         std::string& error);

}  // namespace velmora::setup
