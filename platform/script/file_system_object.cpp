/*
 * The Scripting.FileSystemObject script object, which dispatches by member name to the path
 * helpers and file operations. Each call is first checked against the kMembers table for its
 * argument counts. When the table marks the first argument as a path, that argument is resolved
 * through ScriptPath with the shared ShellContext before the member runs. Files, folders and text
 * streams come back as new objects built from the resolved path. GetFileName, GetExtensionName,
 * GetParentFolderName and BuildPath work on the raw text and touch no files.
 */
#include "platform/script/file_system_object.h"

#include <cstdlib>

#include "platform/machine/machine_root.h"
#include "platform/script/builtins.h"
#include "platform/script/conversions.h"
#include "platform/script/errors.h"
#include "platform/script/file_objects.h"
#include "platform/script/file_operations.h"
#include "platform/script/text_stream.h"

namespace velmora::script {

namespace {

// The numbers GetSpecialFolder takes; any other number raises the invalid-call error.
enum SpecialFolder { kSystemFolder = 0, kProgramsFolder = 1, kTemporaryFolder = 2 };

// A member, the count of its arguments (required, and at most), and whether its first argument
// is a path of the script's.
struct Member {
  std::string_view name;
  size_t required;
  size_t most;
  bool pathFirst;
};

// Names are lowercase and compared with ==, so a member name only matches when it arrives already
// lowercase.
constexpr Member kMembers[] = {
    {"opentextfile", 1, 4, true},      {"createtextfile", 1, 3, true},   {"fileexists", 1, 1, true},
    {"folderexists", 1, 1, true},      {"deletefile", 1, 2, true},       {"getfile", 1, 1, true},
    {"getfolder", 1, 1, true},         {"createfolder", 1, 1, true},     {"copyfile", 2, 3, true},
    {"movefile", 2, 2, true},          {"getfilename", 1, 1, false},     {"getextensionname", 1, 1, false},
    {"getparentfoldername", 1, 1, false}, {"buildpath", 2, 2, false},    {"gettempname", 0, 0, false},
    {"getspecialfolder", 1, 1, false},
};

const Member* FindMember(std::string_view name) {
  for (const Member& member : kMembers) {
    if (member.name == name) return &member;
  }
  return nullptr;
}

class FileSystemObject : public Object {
 public:
  explicit FileSystemObject(std::shared_ptr<const ShellContext> context) : context_(std::move(context)) {}

  std::string TypeName() const override { return "FileSystemObject"; }

  bool HasMember(std::string_view name) const override { return FindMember(name) != nullptr; }

  Outcome Invoke(std::string_view name, Access access, std::vector<Value>& args, Value& result) override {
    const Member* member = FindMember(name);
    if (!member || access != Access::Get) return Outcome::Error(error::kNoSuchMember);
    if (args.size() > member->most) return Outcome::Error(error::kWrongArgumentCount);
    // Only the required arguments must be present; optional ones may be left out or skipped.
    for (size_t i = 0; i < member->required; ++i) {
      if (!HasArg(args, i)) return Outcome::Error(error::kWrongArgumentCount);
    }
    // Resolved before the branch, so a path argument is converted, and can fail, before any other
    // argument is looked at.
    const std::string path = member->pathFirst ? Path(args[0]) : std::string();
    if (name == "opentextfile") {
      // The mode defaults to reading; only the three IoMode values pass.
      const int32_t mode = HasArg(args, 1) ? ToLong(args[1]) : static_cast<int32_t>(IoMode::kForReading);
      if (mode != static_cast<int32_t>(IoMode::kForReading) && mode != static_cast<int32_t>(IoMode::kForWriting) &&
          mode != static_cast<int32_t>(IoMode::kForAppending))
        Raise(error::kInvalidCall);
      const bool create = HasArg(args, 2) && ToBool(args[2]);
      if (HasArg(args, 3)) ToLong(args[3]);  // the format: text is always UTF-8 here
      result = Value::Obj(OpenTextStream(path, static_cast<IoMode>(mode), create, true));
    } else if (name == "createtextfile") {
      // CreateTextFile overwrites unless its second argument is false; its stream is opened for
      // writing with create set.
      const bool overwrite = !HasArg(args, 1) || ToBool(args[1]);
      if (HasArg(args, 2)) ToBool(args[2]);  // Unicode: text is always UTF-8 here
      result = Value::Obj(OpenTextStream(path, IoMode::kForWriting, true, overwrite));
    } else if (name == "deletefile") {
      if (HasArg(args, 1)) ToBool(args[1]);  // force
      DeleteOneFile(path);
    } else if (name == "fileexists" || name == "folderexists") {
      result = Value::Bool(name == "fileexists" ? IsFile(path) : IsFolder(path));
    } else if (name == "getfile") {
      if (!IsFile(path)) MissingFileError(path);
      // AbsolutePath makes the stored path absolute against the process's current directory, as
      // MakeFileObject requires.
      result = Value::Obj(MakeFileObject(AbsolutePath(path)));
    } else if (name == "getfolder") {
      // A missing folder is always Path not found, whether or not its parent exists.
      if (!IsFolder(path)) Raise(error::kPathNotFound);
      result = Value::Obj(MakeFolderObject(AbsolutePath(path)));
    } else if (name == "createfolder") {
      MakeFolder(path);
      result = Value::Obj(MakeFolderObject(AbsolutePath(path)));
    } else if (name == "copyfile") {
      // CopyFile overwrites unless its third argument is false.
      CopyFiles(path, Path(args[1]), !HasArg(args, 2) || ToBool(args[2]));
    } else if (name == "movefile") {
      MoveFiles(path, Path(args[1]));
    } else if (name == "getfilename") {
      // These members take the text as given, not resolved through ScriptPath.
      result = Value::Str(FileNameOf(ToText(args[0])));
    } else if (name == "getextensionname") {
      result = Value::Str(ExtensionNameOf(ToText(args[0])));
    } else if (name == "getparentfoldername") {
      result = Value::Str(ParentFolderNameOf(ToText(args[0])));
    } else if (name == "buildpath") {
      result = Value::Str(BuildPathOf(ToText(args[0]), ToText(args[1])));
    } else if (name == "gettempname") {
      result = Value::Str(TemporaryName());
    } else {
      // GetSpecialFolder, the only member left after the branches above.
      result = Value::Obj(MakeFolderObject(SpecialFolderPath(ToLong(args[0]))));
    }
    return Outcome::Ok();
  }

 private:
  // Every path argument goes through ScriptPath with this object's context.
  std::string Path(const Value& v) const { return ScriptPath(*context_, ToText(v)); }

  std::string SpecialFolderPath(int32_t which) const {
    switch (which) {
      case kSystemFolder: {
        const std::string root = machine::Root();
        // An empty machine root gives "/".
        return root.empty() ? "/" : root;
      }
      case kProgramsFolder:
        // Example: root "/srv/m" gives "/srv/m/usr/bin"; an empty root gives "/usr/bin".
        return machine::Root() + "/usr/bin";
      case kTemporaryFolder: {
        // TMPDIR from the script's environment comes first, then the process's own, then "/tmp";
        // an empty value counts as unset.
        if (const auto it = context_->environment.find("TMPDIR");
            it != context_->environment.end() && !it->second.empty())
          return AbsolutePath(it->second);
        const char* tmp = std::getenv("TMPDIR");
        return tmp && *tmp ? AbsolutePath(tmp) : "/tmp";
      }
      default:
        Raise(error::kInvalidCall);
    }
  }

  std::shared_ptr<const ShellContext> context_;
};

}  // namespace

std::shared_ptr<Object> MakeFileSystemObject(std::shared_ptr<const ShellContext> context) {
  return std::make_shared<FileSystemObject>(std::move(context));
}

}  // namespace velmora::script
