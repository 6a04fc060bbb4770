/*
 * Opens files as script TextStream objects that each own one stdio handle. OpenTextStream applies
 * the folder, existence and overwrite rules before fopen. The stream closes its handle on Close or
 * when destroyed, whichever comes first. Invoke routes writes through Write, which checks the mode
 * and flushes each call, and sends reads through a mode check and an end-of-file check. Reading
 * past the end therefore raises instead of returning empty text.
 */
#include "platform/script/text_stream.h"

#include <cerrno>
#include <cstdio>

#include "platform/script/builtins.h"
#include "platform/script/conversions.h"
#include "platform/script/errors.h"
#include "platform/script/file_operations.h"

namespace velmora::script {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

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
    return name == "write" || name == "writeline" || name == "writeblanklines" || name == "readline" ||
           name == "readall" || name == "skipline" || name == "atendofstream" || name == "close";
  }

  Outcome Invoke(std::string_view name, Access access, std::vector<Value>& args, Value& result) override {
    // Every member is reached as a Get, so an attempt to assign to one fails as an unknown member.
    if (!HasMember(name) || access != Access::Get) return Outcome::Error(error::kNoSuchMember);
    if (name == "close") {
      if (!args.empty()) return Outcome::Error(error::kWrongArgumentCount);
      if (file_) std::fclose(file_);
      file_ = nullptr;
      return Outcome::Ok();
    }
    if (name == "write" || name == "writeline") {
      const bool line = name == "writeline";
      // Write needs exactly one argument. WriteLine takes none or one, and with none writes only
      // "\r\n".
      if (args.size() > 1 || (!line && !HasArg(args, 0))) return Outcome::Error(error::kWrongArgumentCount);
      std::string text = HasArg(args, 0) ? ToText(args[0]) : std::string();
      if (line) text += kLineEnd;
      Write(text);
      return Outcome::Ok();
    }
    if (name == "writeblanklines") {
      if (args.size() != 1 || !HasArg(args, 0)) return Outcome::Error(error::kWrongArgumentCount);
      const int32_t lines = ToLong(args[0]);
      // A negative count raises. CheckTextSize checks the growing text after each added line end.
      if (lines < 0) Raise(error::kInvalidCall);
      std::string text;
      for (int32_t i = 0; i < lines; ++i) {
        text += kLineEnd;
        CheckTextSize(text.size());
      }
      Write(text);
      return Outcome::Ok();
    }
    if (!args.empty()) return Outcome::Error(error::kWrongArgumentCount);
    // Every member past this point reads. A closed or writing stream therefore raises here, before
    // AtEnd touches file_.
    Require(true);
    if (name == "atendofstream") {
      result = Value::Bool(AtEnd());
      return Outcome::Ok();
    }
    // ReadLine, SkipLine and ReadAll raise at the end, while AtEndOfStream above simply answers.
    if (AtEnd()) Raise(error::kPastEndOfFile);
    if (name == "readline") {
      result = Value::Str(ReadLine());
    } else if (name == "skipline") {
      ReadLine();
    } else {
      result = Value::Str(ReadAll());
    }
    return Outcome::Ok();
  }

 private:
  // The stream must be open, for reading or for writing.
  void Require(bool reading) const {
    if (!file_) Raise(error::kBadFileName);
    if (reading != (mode_ == IoMode::kForReading)) Raise(error::kBadFileMode);
  }

  void Write(const std::string& text) {
    Require(false);
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0)
      Raise(error::kDeviceIo);
  }

  // Peeks one byte and pushes it back, so the next read still sees it.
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
    // "a\r\n" and "a\n" both give "a", and a last line with no newline comes back as it is.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

  std::string ReadAll() {
    std::string text;
    char buffer[8192];
    // Reads in 8 KiB blocks until fread returns 0, checking the size after each block.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) {
      text.append(buffer, n);
      CheckTextSize(text.size());
    }
    return text;
  }

  std::FILE* file_;
  IoMode mode_;
};

}  // namespace

std::shared_ptr<Object> OpenTextStream(const std::string& path, IoMode mode, bool create, bool overwrite) {
  // The folder check comes first, so a folder path gives a permission error rather than the
  // missing-file one.
  if (IsFolder(path)) Raise(error::kPermissionDenied);
  const bool exists = IsFile(path);
  if (!exists && !create) MissingFileError(path);
  // Create with overwrite reaches fopen with "w", which truncates the existing file.
  if (exists && create && !overwrite) Raise(error::kFileExists);
  // "e": the descriptor is closed on exec, so no program the script starts inherits it.
  const char* how = mode == IoMode::kForReading ? "re" : mode == IoMode::kForWriting ? "we" : "ae";
  std::FILE* file = std::fopen(path.c_str(), how);
  if (!file) FileError(errno, path);
  return std::make_shared<TextStream>(file, mode);
}

}  // namespace velmora::script
