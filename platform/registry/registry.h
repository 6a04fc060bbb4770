#pragma once
// The system registry: hierarchical keys holding string, 32-bit and binary values, kept as
// human-readable text files under <machine root>/etc/velmora (one file per hive).
//
// Every read sees a whole file (files are replaced atomically). Every change is a locked
// read-modify-write of the hive file, so two processes that change different values both keep
// theirs. A damaged file is reported as Status::Code::Corrupt with the file and line; it is
// never overwritten by a change.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/hive.h"

namespace velmora::registry {

enum class HiveId { LocalMachine, ClassesRoot };

class Status {
 public:
  enum class Code { Ok, NotFound, WrongType, InvalidName, Corrupt, IoError };
  Status() = default;
  Status(Code code, std::string message = {}) : code_(code), message_(std::move(message)) {}
  bool ok() const { return code_ == Code::Ok; }
  Code code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  Code code_ = Code::Ok;
  std::string message_;
};

// The file that stores a hive.
std::string HiveFile(HiveId hive);

// Changes a whole hive in one locked read-modify-write: `change` edits the hive and sets
// `changed` when the file must be written. Used for batches such as a module's registration.
Status EditHive(HiveId hive, const std::function<Status(Hive&, bool& changed)>& change);
// A consistent snapshot of a whole hive.
Status ReadHive(HiveId hive, Hive& out);

class Key {
 public:
  Key() = default;

  // Opens an existing key; NotFound when it does not exist.
  static Status Open(HiveId hive, std::string_view path, Key& out);
  // Opens a key, creating it and its missing parents.
  static Status Create(HiveId hive, std::string_view path, Key& out);
  // Removes a key with all its sub-keys and values; NotFound when it did not exist.
  static Status DeleteTree(HiveId hive, std::string_view path);

  HiveId hive() const { return hive_; }
  const std::string& path() const { return path_; }

  // Reads. A value of another type than asked for is WrongType; "" names the default value.
  Status GetValue(std::string_view name, Value& out) const;
  // String or ExpandString.
  Status GetString(std::string_view name, std::string& out) const;
  Status GetDword(std::string_view name, uint32_t& out) const;
  Status GetBinary(std::string_view name, std::vector<uint8_t>& out) const;
  Status ValueNames(std::vector<std::string>& out) const;
  Status SubKeyNames(std::vector<std::string>& out) const;

  // Writes.
  Status SetValue(std::string_view name, const Value& value) const;
  Status SetString(std::string_view name, std::string_view text) const;
  Status SetDword(std::string_view name, uint32_t value) const;
  Status SetBinary(std::string_view name, std::vector<uint8_t> bytes) const;
  Status DeleteValue(std::string_view name) const;

  // A sub-key relative to this key.
  Status CreateSubKey(std::string_view relative, Key& out) const;

 private:
  Key(HiveId hive, std::string path) : hive_(hive), path_(std::move(path)) {}
  HiveId hive_ = HiveId::LocalMachine;
  std::string path_;
};

}  // namespace velmora::registry
