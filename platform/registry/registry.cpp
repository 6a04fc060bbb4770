/*
 * Keeps the registry's keys and values in one text file per hive and gives the Key interface over
 * them. Reads go through ReadKey, which looks the key up in the shared parsed hive from CachedHive
 * without taking the file lock. Every change goes through EditHive: the hive's lock file is locked
 * exclusively, a private copy of the current hive is loaded, the change edits it, and the file is
 * replaced atomically only when the change reports that it altered something. A Key holds just its
 * hive and normalised path, so each call sees the file's current state.
 */
#include "platform/registry/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/machine/machine_root.h"
#include "platform/persist/atomic_file.h"
#include "platform/registry/hive_cache.h"

namespace velmora::registry {

namespace {

using Code = Status::Code;

const char* HiveFileName(HiveId hive) {
  return hive == HiveId::LocalMachine ? "machine.reg" : "classes.reg";
}

const char* HiveTitle(HiveId hive) {
  return hive == HiveId::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CLASSES_ROOT";
}

// The hive as it stands in its file, parsed once per change of the file.
Status ReadCached(HiveId hive, std::shared_ptr<const Hive>& out) {
  std::string error;
  bool corrupt = false;
  out = CachedHive(HiveFile(hive), error, corrupt);
  // A damaged file maps to Corrupt and any other failure, such as a file that cannot be opened or
  // is not a regular file, to IoError; `out` is then null.
  if (!out) return {corrupt ? Code::Corrupt : Code::IoError, error};
  return {};
}

Status LoadHive(HiveId hive, Hive& out) {
  std::shared_ptr<const Hive> cached;
  Status status = ReadCached(hive, cached);
  // The cached hive is shared and const, so an editor works on its own copy; a failed load leaves
  // `out` untouched.
  if (status.ok()) out = *cached;
  return status;
}

}  // namespace

// Runs `change` on the hive under the hive's exclusive file lock and writes the result back
// when `change` reports that it changed something.
Status EditHive(HiveId hive, const std::function<Status(Hive&, bool& changed)>& change) {
  const std::string folder = machine::RegistryFolder();
  // The folder must exist before the lock file can be created in it.
  if (!machine::EnsureFolder(folder, 0755)) {
    return {Code::IoError, "cannot create registry folder " + folder};
  }
  const std::string lockPath = HiveFile(hive) + ".lock";
  const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0) return {Code::IoError, "cannot open " + lockPath + ": " + std::strerror(errno)};
  // Waits until no other process holds the lock; only an interrupted wait is tried again.
  while (::flock(lock, LOCK_EX) != 0) {
    if (errno != EINTR) {
      const int err = errno;
      ::close(lock);
      return {Code::IoError, "cannot lock " + lockPath + ": " + std::strerror(err)};
    }
  }
  Hive data;
  // A load that fails, Corrupt included, skips both the change and the write, so a damaged file is
  // never overwritten.
  Status status = LoadHive(hive, data);
  bool changed = false;
  if (status.ok()) status = change(data, changed);
  if (status.ok() && changed) {
    std::string error;
    // The write happens while the lock is still held, so the next editor loads this result and not
    // the older file.
    if (!persist::WriteFileAtomic(HiveFile(hive), data.Serialise(HiveTitle(hive)), 0644, &error)) {
      status = {Code::IoError, error};
    }
  }
  ::close(lock);  // releases the lock
  // A failing `change` writes nothing and its status is returned as it is.
  return status;
}

Status ReadHive(HiveId hive, Hive& out) { return LoadHive(hive, out); }

namespace {

Status ReadKey(HiveId hive, const std::string& path, const std::function<Status(const KeyData&, const Hive&)>& read) {
  std::shared_ptr<const Hive> data;
  Status status = ReadCached(hive, data);
  if (!status.ok()) return status;
  // `key` points into `data`, which stays alive for the whole callback; callers copy out what they
  // need.
  const KeyData* key = data->FindKey(path);
  if (!key) return {Code::NotFound, "no registry key " + path};
  return read(*key, *data);
}

// For example a base "A" and a relative path that normalises to "B" give "A\\B"; when either side
// is empty the other is returned unchanged.
std::string JoinKey(const std::string& base, std::string_view relative) {
  const std::string rel = NormaliseKeyPath(relative);
  if (base.empty()) return rel;
  if (rel.empty()) return base;
  return base + "\\" + rel;
}

}  // namespace

std::string HiveFile(HiveId hive) {
  return machine::JoinPath(machine::RegistryFolder(), HiveFileName(hive));
}

Status Key::Open(HiveId hive, std::string_view path, Key& out) {
  if (!IsValidKeyPath(path)) return {Code::InvalidName, "invalid key path"};
  const std::string normal = NormaliseKeyPath(path);
  // The no-op callback makes this only an existence check: a missing key gives NotFound and `out`
  // is left unchanged.
  Status status = ReadKey(hive, normal, [](const KeyData&, const Hive&) { return Status(); });
  if (status.ok()) out = Key(hive, normal);
  return status;
}

Status Key::Create(HiveId hive, std::string_view path, Key& out) {
  // An empty normalised path would name the hive's root, which is refused here as a key to create.
  if (!IsValidKeyPath(path) || NormaliseKeyPath(path).empty())
    return {Code::InvalidName, "invalid key path"};
  const std::string normal = NormaliseKeyPath(path);
  Status status = EditHive(hive, [&](Hive& data, bool& changed) {
    // Looking first keeps `changed` false for a key that already exists, so the file is not
    // rewritten.
    if (!data.FindKey(normal)) {
      data.CreateKey(normal);
      changed = true;
    }
    return Status();
  });
  if (status.ok()) out = Key(hive, normal);
  return status;
}

Status Key::DeleteTree(HiveId hive, std::string_view path) {
  if (!IsValidKeyPath(path) || NormaliseKeyPath(path).empty())
    return {Code::InvalidName, "invalid key path"};
  return EditHive(hive, [&](Hive& data, bool& changed) {
    // When nothing was deleted, the NotFound status makes EditHive skip the write.
    changed = data.DeleteTree(path);
    return changed ? Status() : Status(Code::NotFound, "no registry key " + std::string(path));
  });
}

Status Key::GetValue(std::string_view name, Value& out) const {
  return ReadKey(hive_, path_, [&](const KeyData& key, const Hive&) {
    const Value* value = key.Find(name);
    if (!value) return Status(Code::NotFound, "no value " + std::string(name));
    out = *value;
    return Status();
  });
}

Status Key::GetString(std::string_view name, std::string& out) const {
  Value value;
  Status status = GetValue(name, value);
  if (!status.ok()) return status;
  // Both String and ExpandString are returned as their stored text, with nothing expanded.
  if (value.type != ValueType::String && value.type != ValueType::ExpandString)
    return {Code::WrongType, "value " + std::string(name) + " is not a string"};
  out = value.text;
  return {};
}

Status Key::GetDword(std::string_view name, uint32_t& out) const {
  Value value;
  Status status = GetValue(name, value);
  if (!status.ok()) return status;
  if (value.type != ValueType::Dword)
    return {Code::WrongType, "value " + std::string(name) + " is not a 32-bit value"};
  out = value.dword;
  return {};
}

Status Key::GetBinary(std::string_view name, std::vector<uint8_t>& out) const {
  Value value;
  Status status = GetValue(name, value);
  if (!status.ok()) return status;
  if (value.type != ValueType::Binary)
    return {Code::WrongType, "value " + std::string(name) + " is not binary"};
  out = value.binary;
  return {};
}

Status Key::ValueNames(std::vector<std::string>& out) const {
  return ReadKey(hive_, path_, [&](const KeyData& key, const Hive&) {
    out.clear();
    // Names come in the order of `values`, where SetValue appends new ones at the end.
    for (const auto& [name, value] : key.values) out.push_back(name);
    return Status();
  });
}

Status Key::SubKeyNames(std::vector<std::string>& out) const {
  return ReadKey(hive_, path_, [&](const KeyData&, const Hive& data) {
    // SubKeys is asked with this key's path and lists only direct children; the key data passed in
    // is unused.
    out = data.SubKeys(path_);
    return Status();
  });
}

Status Key::SetValue(std::string_view name, const Value& value) const {
  if (name.find('\n') != std::string_view::npos) return {Code::InvalidName, "invalid value name"};
  return EditHive(hive_, [&](Hive& data, bool& changed) {
    KeyData* key = data.FindKey(path_);
    if (!key) return Status(Code::NotFound, "no registry key " + path_);
    if (Value* existing = key->Find(name)) {
      // Setting an equal value leaves `changed` false, so the file keeps its inode and readers'
      // cached parse stays valid; the stored name keeps its spelling.
      changed = !(*existing == value);
      *existing = value;
    } else {
      key->values.emplace_back(std::string(name), value);
      changed = true;
    }
    return Status();
  });
}

Status Key::SetString(std::string_view name, std::string_view text) const {
  return SetValue(name, Value::String(std::string(text)));
}

Status Key::SetDword(std::string_view name, uint32_t value) const {
  return SetValue(name, Value::Dword(value));
}

Status Key::SetBinary(std::string_view name, std::vector<uint8_t> bytes) const {
  return SetValue(name, Value::Binary(std::move(bytes)));
}

Status Key::DeleteValue(std::string_view name) const {
  return EditHive(hive_, [&](Hive& data, bool& changed) {
    KeyData* key = data.FindKey(path_);
    if (!key) return Status(Code::NotFound, "no registry key " + path_);
    for (auto it = key->values.begin(); it != key->values.end(); ++it) {
      // Names match regardless of case, so deleting "COUNT" removes "Count"; the loop returns
      // right after the erase, before the invalidated iterator is used again.
      if (FoldCase(it->first) == FoldCase(name)) {
        key->values.erase(it);
        changed = true;
        return Status();
      }
    }
    return Status(Code::NotFound, "no value " + std::string(name));
  });
}

Status Key::CreateSubKey(std::string_view relative, Key& out) const {
  return Create(hive_, JoinKey(path_, relative), out);
}

}  // namespace velmora::registry
