/*
 * Turns the plug-in list files into ComponentEntry records and writes them as numbered registry
 * values. ReadComponentLists collects the folder's .list files in name order and passes each
 * file's text to ParseComponentList, which appends to one shared vector, so the entries keep file
 * order and then line order. WriteComponentLists groups those entries by side and kind, leaves out
 * any ProgID with no registered class, and rewrites each group's key so that its component values
 * match the list. ProgIDs must already be registered when the lists are written, or they are
 * skipped.
 */
#include "tools/setup/component_lists.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <sstream>

#include "platform/com/activation.h"
#include "platform/persist/atomic_file.h"
#include "platform/registry/registry.h"
#include "plugins/common/component_list.h"

namespace velmora::setup {

namespace {

// Checks for an exact, case-sensitive match against plugins::kPluginKinds by linear search.
bool IsKnownKind(const std::string& kind) {
  return std::find(std::begin(plugins::kPluginKinds), std::end(plugins::kPluginKinds), kind) !=
         std::end(plugins::kPluginKinds);
}

}  // namespace

bool ParseComponentList(const std::string& text, std::vector<ComponentEntry>& out, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(lines, line)) {
    ++lineNo;
    // Everything after the first '#' is dropped, even in the middle of a word, so trailing
    // comments cost nothing.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    ComponentEntry entry;
    // A line with no first word is skipped without error, but lineNo has already counted it, so
    // error numbers still match the file's lines.
    if (!(words >> entry.side)) continue;  // blank or comment
    std::string extra;
    // Any one of four faults refuses the line: fewer than three words, a fourth word, a side other
    // than service or console, or an unknown kind. For example, "service Source X extra" fails
    // because `extra` is read.
    if (!(words >> entry.kind >> entry.progId) || (words >> extra) ||
        (entry.side != "service" && entry.side != "console") || !IsKnownKind(entry.kind)) {
      error = "line " + std::to_string(lineNo) + ": expected \"service|console Source|Update|Notification ProgID\"";
      return false;
    }
    // `out` may already hold entries from earlier files, and entries from this file's earlier
    // lines stay in it even when a later line fails.
    out.push_back(std::move(entry));
  }
  return true;
}

bool ReadComponentLists(const std::string& folder, std::vector<ComponentEntry>& out, std::string& error) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    // A missing folder succeeds and leaves `out` unchanged.
    if (errno == ENOENT) return true;  // nothing installed that offers plug-ins
    error = "cannot open " + folder;
    return false;
  }
  std::vector<std::string> files;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // The size test rejects a file named just ".list". The "." and ".." entries never match.
    if (name.size() > 5 && name.ends_with(".list")) files.push_back(name);
  }
  ::closedir(dir);
  // Byte-order sort, so "20-update.list" is read before "30-brantix.list".
  std::sort(files.begin(), files.end());
  for (const std::string& name : files) {
    const auto text = persist::ReadTextFile(folder + "/" + name);
    if (!text) {
      error = "cannot read " + folder + "/" + name;
      return false;
    }
    if (!ParseComponentList(*text, out, error)) {
      error = folder + "/" + name + " " + error;
      return false;
    }
  }
  return true;
}

bool WriteComponentLists(const std::vector<ComponentEntry>& entries, std::vector<std::string>& skipped,
                         std::string& error) {
  // (side, kind) -> ProgIDs in order
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> lists;
  for (const ComponentEntry& entry : entries) {
    // The group is created before the ProgID check, so a group whose ProgIDs were all skipped is
    // still written and its key's component values are emptied.
    auto& list = lists[{entry.side, entry.kind}];
    com::Guid clsid;
    if (com::FAILED(com::CLSIDFromProgID(entry.progId, &clsid))) {
      skipped.push_back(entry.progId);
      continue;
    }
    list.push_back(entry.progId);
  }
  // Groups are visited in (side, kind) order, each in its own EditHive call, so a failure partway
  // leaves the earlier groups already written.
  for (const auto& list : lists) {
    const auto& where = list.first;
    const auto& progIds = list.second;
    // Any side other than "service" goes to the console key; the parser admits only these two.
    const std::string keyPath =
        std::string(where.first == "service" ? kServiceKey : kConsoleKey) + "\\" + where.second;
    const auto status = registry::EditHive(
        registry::HiveId::LocalMachine, [&](registry::Hive& hive, bool& changed) {
          auto& key = hive.CreateKey(keyPath);
          // Every value whose folded name starts with "component" is removed first. A stale
          // component4 from a longer earlier list therefore does not survive.
          std::erase_if(key.values, [](const auto& v) {
            return registry::FoldCase(v.first).starts_with("component");
          });
          // Numbering starts at 1: progIds [A, B] become component1=A and component2=B.
          for (size_t i = 0; i < progIds.size(); ++i) {
            key.values.emplace_back("component" + std::to_string(i + 1),
                                    registry::Value::String(progIds[i]));
          }
          changed = true;
          return registry::Status();
        });
    if (!status.ok()) {
      error = status.message();
      return false;
    }
  }
  return true;
}

}  // namespace velmora::setup
