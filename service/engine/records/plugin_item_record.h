#pragma once
// What the three plug-in item record types (IP detection methods, dynamic-DNS accounts and
// notification methods) share: the plug-in id, the settings record handed to the plug-in and the
// item's name. `Fields` has members `pluginId`, `settings` and `name`.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "service/engine/records/item_record.h"

namespace velmora::engine {

template <typename FieldsT>
class PluginItemRecord : public ItemRecord<FieldsT> {
 public:
  using Fields = FieldsT;

  // The `PluginId` of the item's plug-in.
  uint32_t GetProviderId() const {
    return this->WithFields([](const Fields& fields) { return fields.pluginId; });
  }
  // A copy of the plug-in's settings record; nothing when it holds no bytes.
  std::optional<std::vector<uint8_t>> GetSettings() const {
    return this->WithFields([](const Fields& fields) { return fields.settings.CopyBytes(); });
  }
  // The name without its terminating zero; nothing when it holds no bytes.
  std::optional<std::string> GetName() const {
    return this->WithFields([](const Fields& fields) { return fields.name.CopyText(); });
  }

 protected:
  explicit PluginItemRecord(Fields fields) : ItemRecord<FieldsT>(std::move(fields)) {}
  ~PluginItemRecord() = default;
};

// An IP detection or notification method: its worker hands the settings to the plug-in again
// whenever the method changed since the worker last saw it. The changed flag lives only in
// memory; it is set in a new record and by every Replace, and cleared by the worker.
template <typename FieldsT>
class MethodRecord : public PluginItemRecord<FieldsT> {
 public:
  using Fields = FieldsT;

  bool IsChanged() const {
    return this->WithFields([&](const Fields&) { return changed_; });
  }
  void SetChanged(bool changed) {
    this->WithFields([&](Fields&) { changed_ = changed; });
  }

  // What a worker hands its plug-in: whether the method changed since the last take (or `always`),
  // and then its settings record (nothing when it holds no bytes). The flag is read and cleared in
  // the same step as the settings are copied, so a change made meanwhile is not lost.
  struct SettingsTake {
    bool changed = false;
    std::optional<std::vector<uint8_t>> settings;
  };
  SettingsTake TakeSettings(bool always) {
    return this->WithFields([&](Fields& fields) {
      SettingsTake take;
      take.changed = changed_ || always;
      if (take.changed) take.settings = fields.settings.CopyBytes();
      changed_ = false;
      return take;
    });
  }

  // Takes every stored field from `fields` and marks the method changed, in one step (in place
  // of ItemRecord::Replace).
  void Replace(Fields fields) {
    this->WithFields([&](Fields& stored) {
      stored = std::move(fields);
      changed_ = true;
    });
  }

 protected:
  explicit MethodRecord(Fields fields) : PluginItemRecord<FieldsT>(std::move(fields)) {}
  ~MethodRecord() = default;

 private:
  bool changed_ = true;  // guarded by the record's lock
};

}  // namespace velmora::engine
