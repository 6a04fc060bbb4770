#include "platform/script/file_system_object.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/script/builtins.h"
#include "platform/script/conversions.h"
#include "platform/script/errors.h"

namespace velmora::script {

namespace {

enum IoMode { kForReading = 1, kForWriting = 2, kForAppending = 8 };

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The script error for a failed file operation on `path`.
[[noreturn]] void FileError(int error, const std::string& path) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      Raise(IsFolder(ParentOf(path)) ? error::kFileNotFound : error::kPathNotFound);
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      Raise(error::kPermissionDenied);
    case EEXIST:
      Raise(error::kFileExists);
    default:
      Raise(error::kPathFileAccess);
  }
}

class TextStream : public Object {
 public:
  TextStream(std::FILE* file, IoMode mode) : file_(file), mode_(mode) {}
  ~TextStream() override {
    if (file_) std::fclose(file_);
  }
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;

  std::string TypeName() const override { return "TextStream"; }

  bool HasMember(std::string_view name) const override {
    return name == "write" || name == "writeline" || name == "readline" || name == "readall" ||
           name == "atendofstream" || name == "close";
  }

  Outcome Invoke(std::string_view name, Access access, std::vector<Value>& args, Value& result) override {
    if (!HasMember(name) || access != Access::Get) return Outcome::Error(error::kNoSuchMember);
    if (name == "close") {
      if (!args.empty()) return Outcome::Error(error::kWrongArgumentCount);
      if (file_) std::fclose(file_);
      file_ = nullptr;
      return Outcome::Ok();
    }
    if (name == "write" || name == "writeline") {
      const bool line = name == "writeline";
      if (args.size() > 1 || (!line && !HasArg(args, 0))) return Outcome::Error(error::kWrongArgumentCount);
      std::string text = HasArg(args, 0) ? ToText(args[0]) : std::string();
      if (line) text += '\n';
      Require(false);
      if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0)
        Raise(error::kDeviceIo);
      return Outcome::Ok();
    }
    if (!args.empty()) return Outcome::Error(error::kWrongArgumentCount);
    Require(true);
    if (name == "atendofstream") {
      result = Value::Bool(AtEnd());
    } else if (name == "readline") {
      if (AtEnd()) Raise(error::kPastEndOfFile);
      result = Value::Str(ReadLine());
    } else {
      if (AtEnd()) Raise(error::kPastEndOfFile);
      result = Value::Str(ReadAll());
    }
    return Outcome::Ok();
  }

 private:
  // The stream must be open, for reading or for writing.
  void Require(bool reading) const {
    if (!file_) Raise(error::kBadFileName);
    if (reading != (mode_ == kForReading)) Raise(error::kBadFileMode);
  }

  bool AtEnd() {
    const int c = std::getc(file_);
    if (c == EOF) return true;
    std::ungetc(c, file_);
    return false;
  }

  std::string ReadLine() {
    std::string line;
    for (int c = std::getc(file_); c != EOF && c != '\n'; c = std::getc(file_)) {
      line += static_cast<char>(c);
      CheckTextSize(line.size());
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

  std::string ReadAll() {
    std::string text;
    char buffer[8192];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) {
      text.append(buffer, n);
      CheckTextSize(text.size());
    }
    return text;
  }

  std::FILE* file_;
  IoMode mode_;
};

std::shared_ptr<Object> OpenStream(const std::string& path, IoMode mode, bool create, bool overwrite) {
  if (IsFolder(path)) Raise(error::kPermissionDenied);
  const bool exists = IsFile(path);
  if (!exists && !create) Raise(IsFolder(ParentOf(path)) ? error::kFileNotFound : error::kPathNotFound);
  if (exists && create && !overwrite) Raise(error::kFileExists);
  // "e": the descriptor is closed on exec, so no program the script starts inherits it.
  const char* how = mode == kForReading ? "re" : mode == kForWriting ? "we" : "ae";
  std::FILE* file = std::fopen(path.c_str(), how);
  if (!file) FileError(errno, path);
  return std::make_shared<TextStream>(file, mode);
}

class FileSystemObject : public Object {
 public:
  explicit FileSystemObject(std::shared_ptr<const ShellContext> context) : context_(std::move(context)) {}

  std::string TypeName() const override { return "FileSystemObject"; }

  bool HasMember(std::string_view name) const override {
    return name == "opentextfile" || name == "createtextfile" || name == "fileexists" || name == "folderexists" ||
           name == "deletefile";
  }

  Outcome Invoke(std::string_view name, Access access, std::vector<Value>& args, Value& result) override {
    if (!HasMember(name) || access != Access::Get) return Outcome::Error(error::kNoSuchMember);
    if (!HasArg(args, 0)) return Outcome::Error(error::kWrongArgumentCount);
    const std::string path = ScriptPath(*context_, ToText(args[0]));
    if (name == "opentextfile") {
      if (args.size() > 4) return Outcome::Error(error::kWrongArgumentCount);
      const int32_t mode = HasArg(args, 1) ? ToLong(args[1]) : kForReading;
      if (mode != kForReading && mode != kForWriting && mode != kForAppending) Raise(error::kInvalidCall);
      const bool create = HasArg(args, 2) && ToBool(args[2]);
      if (HasArg(args, 3)) ToLong(args[3]);  // the format: text is always UTF-8 here
      result = Value::Obj(OpenStream(path, static_cast<IoMode>(mode), create, true));
    } else if (name == "createtextfile") {
      if (args.size() > 3) return Outcome::Error(error::kWrongArgumentCount);
      const bool overwrite = !HasArg(args, 1) || ToBool(args[1]);
      if (HasArg(args, 2)) ToBool(args[2]);  // Unicode: text is always UTF-8 here
      result = Value::Obj(OpenStream(path, kForWriting, true, overwrite));
    } else if (name == "deletefile") {
      if (args.size() > 2) return Outcome::Error(error::kWrongArgumentCount);
      if (!IsFile(path)) Raise(IsFolder(ParentOf(path)) || IsFolder(path) ? error::kFileNotFound : error::kPathNotFound);
      if (::unlink(path.c_str()) != 0) FileError(errno, path);
    } else {
      if (args.size() != 1) return Outcome::Error(error::kWrongArgumentCount);
      result = Value::Bool(name == "fileexists" ? IsFile(path) : IsFolder(path));
    }
    return Outcome::Ok();
  }

 private:
  std::shared_ptr<const ShellContext> context_;
};

}  // namespace

std::shared_ptr<Object> MakeFileSystemObject(std::shared_ptr<const ShellContext> context) {
  return std::make_shared<FileSystemObject>(std::move(context));
}

}  // namespace velmora::script
