/*
 * Implements the script's Dictionary object. Entries live in a list that keeps insertion order,
 * and a hash map indexes them by a text form of the key, pointing at the list element. Every
 * change keeps the two containers in step. Keys and items that leave through Remove, RemoveAll,
 * item replacement or destruction are moved out of their entries and passed together to
 * ReleaseValues.
 */
#include "platform/script/dictionary_object.h"

#include <cstdio>
#include <list>
#include <string>
#include <unordered_map>

#include "platform/script/builtins.h"
#include "platform/script/conversions.h"
#include "platform/script/errors.h"
#include "platform/script/letter_case.h"

namespace velmora::script {

namespace {

enum CompareMode { kBinaryCompare = 0, kTextCompare = 1 };

class Dictionary : public Object {
 public:
  ~Dictionary() override {
    std::vector<Value> values;
    for (Entry& e : entries_) {
      values.push_back(std::move(e.key));
      values.push_back(std::move(e.item));
    }
    ReleaseValues(std::move(values));
  }

  std::string TypeName() const override { return "Dictionary"; }

  bool HasMember(std::string_view name) const override {
    return name.empty() || name == "add" || name == "exists" || name == "items" || name == "keys" ||
           name == "remove" || name == "removeall" || name == "count" || name == "item" || name == "key" ||
           name == "comparemode";
  }

  Outcome Invoke(std::string_view name, Access access, std::vector<Value>& args, Value& result) override {
    // The empty name is the default member, so d(k) reads and writes like d.Item(k).
    if (name.empty() || name == "item") return Item(access, args, result);
    if (name == "key") {
      // Key can only be assigned. Its two arguments are the current key and then the new one.
      if (access != Access::Put) return Outcome::Error(error::kNoSuchMember);
      if (args.size() != 2) return Outcome::Error(error::kWrongArgumentCount);
      return Rekey(args[0], args[1]);
    }
    if (name == "comparemode") {
      if (access == Access::Get) {
        if (!args.empty()) return Outcome::Error(error::kWrongArgumentCount);
        result = Value::Long(mode_);
        return Outcome::Ok();
      }
      if (access == Access::PutRef || args.size() != 1) return Outcome::Error(error::kWrongArgumentCount);
      const int32_t mode = ToLong(args[0]);
      // A negative mode raises kInvalidCall. So does any change once an entry exists, because the
      // stored index keys were built under the old folding.
      if (mode < 0 || !entries_.empty()) return Outcome::Error(error::kInvalidCall);
      mode_ = mode == kBinaryCompare ? kBinaryCompare : kTextCompare;  // 2 and above compare as text
      return Outcome::Ok();
    }
    if (!HasMember(name) || access != Access::Get) return Outcome::Error(error::kNoSuchMember);
    if (name == "count") {
      if (!args.empty()) return Outcome::Error(error::kWrongArgumentCount);
      result = Value::Long(static_cast<int32_t>(entries_.size()));
    } else if (name == "add") {
      // A missing first argument counts as a wrong argument count. An existing key raises
      // kKeyExists and leaves the entry untouched.
      if (args.size() != 2 || args[0].IsMissing()) return Outcome::Error(error::kWrongArgumentCount);
      const std::string k = KeyOf(args[0]);
      if (index_.count(k)) return Outcome::Error(error::kKeyExists);
      Insert(k, args[0], args[1]);
    } else if (name == "exists") {
      if (args.size() != 1) return Outcome::Error(error::kWrongArgumentCount);
      result = Value::Bool(index_.count(KeyOf(args[0])) > 0);
    } else if (name == "remove") {
      if (args.size() != 1) return Outcome::Error(error::kWrongArgumentCount);
      const auto it = index_.find(KeyOf(args[0]));
      if (it == index_.end()) return Outcome::Error(error::kElementNotFound);
      // The key and item are moved out first and released only after both containers have dropped
      // the entry.
      Value key = std::move(it->second->key);
      Value item = std::move(it->second->item);
      entries_.erase(it->second);
      index_.erase(it);
      ReleaseValues({std::move(key), std::move(item)});
    } else if (name == "removeall") {
      if (!args.empty()) return Outcome::Error(error::kWrongArgumentCount);
      Clear();
    } else {
      if (!args.empty()) return Outcome::Error(error::kWrongArgumentCount);
      std::vector<Value> values;
      values.reserve(entries_.size());
      // Keys and Items put the values into a new array in insertion order, so later additions and
      // removals do not change it.
      for (const Entry& e : entries_) values.push_back(name == "keys" ? e.key : e.item);
      result = Value::Arr(Array::Vector(std::move(values)));
    }
    return Outcome::Ok();
  }

  // Enumeration yields the keys, not the items, in insertion order.
  bool Enumerate(std::vector<Value>& items) override {
    for (const Entry& e : entries_) items.push_back(e.key);
    return true;
  }

 private:
  struct Entry {
    Value key;
    Value item;
  };

  // A key's form for the index: its kind, then its value.
  std::string KeyOf(const Value& key) const {
    if (key.IsArray()) Raise(error::kTypeMismatch);
    if (key.IsMissing()) Raise(error::kArgumentNotOptional);
    if (key.IsObject()) {
      char address[2 + 2 * sizeof(void*) + 1];
      std::snprintf(address, sizeof address, "%p", static_cast<const void*>(key.AsObject().get()));
      // Objects are keyed by identity through their address, so two different objects never match,
      // even when their default values are equal.
      return std::string("o") + address;
    }
    // The kind letter keeps kinds apart: the string "1" is "s1" and the number 1 is "n1". In text
    // mode, "ABC" and "abc" fold to one key.
    if (key.IsString()) return "s" + (mode_ == kTextCompare ? CaseFolded(key.AsString()) : key.AsString());
    if (key.IsEmpty()) return "e";
    if (key.IsNull()) return "z";
    const double number = ToDouble(key);
    // 17 significant digits tell distinct doubles apart. Integer 1, Long 1 and Double 1.0 all give
    // "n1" and share one entry.
    return "n" + FormatNumber(number == 0 ? 0.0 : number, 17);  // -0 is 0
  }

  Outcome Item(Access access, std::vector<Value>& args, Value& result) {
    if (access == Access::Get) {
      if (args.size() != 1) return Outcome::Error(error::kWrongArgumentCount);
      const std::string k = KeyOf(args[0]);
      auto it = index_.find(k);
      if (it == index_.end()) it = Insert(k, args[0], Value());  // reading a missing key adds it, Empty
      result = it->second->item;
      return Outcome::Ok();
    }
    if (args.size() != 2) return Outcome::Error(error::kWrongArgumentCount);
    // Set d(k) = v requires an object. A plain assignment takes any value.
    if (access == Access::PutRef && !args[1].IsObject()) return Outcome::Error(error::kObjectRequired);
    const std::string k = KeyOf(args[0]);
    auto it = index_.find(k);
    if (it == index_.end()) {
      Insert(k, args[0], std::move(args[1]));
    } else {
      Value old = std::move(it->second->item);
      it->second->item = std::move(args[1]);
      ReleaseValues({std::move(old)});
    }
    return Outcome::Ok();
  }

  Outcome Rekey(const Value& from, const Value& to) {
    const auto it = index_.find(KeyOf(from));
    if (it == index_.end()) return Outcome::Error(error::kElementNotFound);
    std::string k = KeyOf(to);
    // A new key with the same index form, such as "a" for "A" in text mode, only replaces the
    // stored key.
    if (k == it->first) {
      it->second->key = to;
      return Outcome::Ok();
    }
    if (index_.count(k)) return Outcome::Error(error::kKeyExists);
    const auto entry = it->second;
    // The index entry is added under the new form before the old one is erased, while the list
    // element stays where it is. The key therefore keeps its place in the order.
    index_.emplace(std::move(k), entry);
    index_.erase(it);
    entry->key = to;
    return Outcome::Ok();
  }

  using Entries = std::list<Entry>;

  std::unordered_map<std::string, Entries::iterator>::iterator Insert(const std::string& k, const Value& key,
                                                                      Value item) {
    entries_.push_back(Entry{key, std::move(item)});
    const auto entry = std::prev(entries_.end());
    try {
      return index_.emplace(k, entry).first;
    } catch (...) {
      entries_.erase(entry);
      throw;
    }
  }

  void Clear() {
    std::vector<Value> values;
    for (Entry& e : entries_) {
      values.push_back(std::move(e.key));
      values.push_back(std::move(e.item));
    }
    index_.clear();
    entries_.clear();
    ReleaseValues(std::move(values));
  }

  CompareMode mode_ = kBinaryCompare;
  Entries entries_;
  std::unordered_map<std::string, Entries::iterator> index_;
};

}  // namespace

std::shared_ptr<Object> MakeDictionaryObject() { return std::make_shared<Dictionary>(); }

}  // namespace velmora::script
