/*
 * Script objects for a file, a folder and a folder's files or subfolders, each holding only a path
 * and asking the file system on every member call. PathObject answers the members files and
 * folders share. It hands any other name first to HasOwnMember and InvokeOwn of FileObject or
 * FolderObject. A folder's Files and SubFolders give a FolderCollection, which lists the folder
 * again on each Count, Item or For Each and builds a fresh File or Folder object for each entry.
 * Every member is read with Get access only.
 */
#include "platform/script/file_objects.h"

#include <cstdint>
#include <ctime>
#include <vector>

#include "platform/script/builtins.h"
#include "platform/script/conversions.h"
#include "platform/script/dates.h"
#include "platform/script/errors.h"
#include "platform/script/file_operations.h"

namespace velmora::script {

namespace {

// The modification time as a local date serial; a path that can no longer be read raises the file
// error through FactsOf.
Value ModifiedDate(const std::string& path) { return Value::Date(LocalSerial(FactsOf(path).modified)); }

// What File and Folder share: Path (also the default member), Name, ParentFolder and
// DateLastModified; the rest is each one's own.
class PathObject : public Object {
 public:
  explicit PathObject(std::string path) : path_(std::move(path)) {}

  // An empty name is the default member, which answers like Path.
  bool HasMember(std::string_view name) const override {
    return name.empty() || name == "path" || name == "name" || name == "parentfolder" || name == "datelastmodified" ||
           HasOwnMember(name);
  }

  Outcome Invoke(std::string_view name, Access access, std::vector<Value>& args, Value& result) override {
    // Only Get access is accepted, so setting any member, even Path, fails with no such member.
    if (!HasMember(name) || access != Access::Get) return Outcome::Error(error::kNoSuchMember);
    // Own members check their arguments themselves; the shared ones take none.
    if (HasOwnMember(name)) return InvokeOwn(name, args, result);
    if (!args.empty()) return Outcome::Error(error::kWrongArgumentCount);
    if (name.empty() || name == "path") {
      result = Value::Str(path_);
    } else if (name == "name") {
      result = Value::Str(FileNameOf(path_));
    } else if (name == "datelastmodified") {
      result = ModifiedDate(path_);
    } else {
      const std::string parent = ParentFolderNameOf(path_);
      // An empty parent (the root) gives Nothing; any other path gives a new Folder object built
      // from the parent's text.
      result = parent.empty() ? Value::Nothing() : Value::Obj(MakeFolderObject(parent));
    }
    return Outcome::Ok();
  }

 protected:
  virtual bool HasOwnMember(std::string_view name) const = 0;
  virtual Outcome InvokeOwn(std::string_view name, std::vector<Value>& args, Value& result) = 0;

  std::string path_;
};

class FileObject final : public PathObject {
 public:
  using PathObject::PathObject;
  std::string TypeName() const override { return "File"; }

 protected:
  bool HasOwnMember(std::string_view name) const override { return name == "size" || name == "delete"; }

  Outcome InvokeOwn(std::string_view name, std::vector<Value>& args, Value& result) override {
    if (name == "size") {
      if (!args.empty()) return Outcome::Error(error::kWrongArgumentCount);
      const int64_t size = FactsOf(path_).size;
      // Sizes up to INT32_MAX come back as Long; larger ones, e.g. 3000000000 bytes, come back as
      // Double so they are not cut to 32 bits.
      result = size <= INT32_MAX ? Value::Long(static_cast<int32_t>(size)) : Value::Double(static_cast<double>(size));
      return Outcome::Ok();
    }
    // Delete takes one optional force argument; it is converted, so a value that is no Boolean
    // still raises, and is otherwise ignored.
    if (args.size() > 1) return Outcome::Error(error::kWrongArgumentCount);
    if (HasArg(args, 0)) ToBool(args[0]);  // force
    DeleteOneFile(path_);
    return Outcome::Ok();
  }
};

// The files or the subfolders of a folder, as they are when asked.
class FolderCollection final : public Object {
 public:
  FolderCollection(std::string folder, bool folders) : folder_(std::move(folder)), folders_(folders) {}
  std::string TypeName() const override { return folders_ ? "Folders" : "Files"; }
  bool HasMember(std::string_view name) const override { return name.empty() || name == "item" || name == "count"; }

  Outcome Invoke(std::string_view name, Access access, std::vector<Value>& args, Value& result) override {
    if (!HasMember(name) || access != Access::Get) return Outcome::Error(error::kNoSuchMember);
    if (name == "count") {
      if (!args.empty()) return Outcome::Error(error::kWrongArgumentCount);
      // Count lists the folder afresh, so it can change between calls.
      result = Value::Long(static_cast<int32_t>(FolderEntries(folder_, folders_).size()));
      return Outcome::Ok();
    }
    // Item takes exactly one name, and it must match an entry exactly, case included.
    if (args.size() != 1 || !HasArg(args, 0)) return Outcome::Error(error::kWrongArgumentCount);
    const std::string entry = ToText(args[0]);
    for (const std::string& found : FolderEntries(folder_, folders_)) {
      if (found == entry) {
        result = Value::Obj(Make(found));
        return Outcome::Ok();
      }
    }
    // A name not among the entries is File not found; this includes a file's name asked of
    // SubFolders.
    return Outcome::Error(error::kFileNotFound);
  }

  bool Enumerate(std::vector<Value>& items) override {
    // Each enumeration lists the folder again, in the sorted order FolderEntries gives.
    for (const std::string& name : FolderEntries(folder_, folders_)) items.push_back(Value::Obj(Make(name)));
    return true;
  }

 private:
  std::shared_ptr<Object> Make(const std::string& name) const {
    const std::string path = BuildPathOf(folder_, name);
    return folders_ ? MakeFolderObject(path) : MakeFileObject(path);
  }

  std::string folder_;
  bool folders_;
};

class FolderObject final : public PathObject {
 public:
  using PathObject::PathObject;
  std::string TypeName() const override { return "Folder"; }

 protected:
  bool HasOwnMember(std::string_view name) const override { return name == "files" || name == "subfolders"; }

  Outcome InvokeOwn(std::string_view name, std::vector<Value>& args, Value& result) override {
    if (!args.empty()) return Outcome::Error(error::kWrongArgumentCount);
    // Any own member other than subfolders is Files, since HasOwnMember allows just these two.
    result = Value::Obj(std::make_shared<FolderCollection>(path_, name == "subfolders"));
    return Outcome::Ok();
  }
};

}  // namespace

std::shared_ptr<Object> MakeFileObject(std::string path) { return std::make_shared<FileObject>(std::move(path)); }

std::shared_ptr<Object> MakeFolderObject(std::string path) {
  return std::make_shared<FolderObject>(std::move(path));
}

}  // namespace velmora::script
