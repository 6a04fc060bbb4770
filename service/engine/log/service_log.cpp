#include "service/engine/log/service_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace velmora::engine {

std::string LogLinePrefix(const std::tm& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d\t%02d:%02d:%02d\t", t.tm_mon + 1, t.tm_mday,
                t.tm_year % 100, t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

std::string SanitiseLogText(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7F) c = '?';
  }
  return out;
}

ServiceLog::ServiceLog(std::string folder, LimitFn limit, ClockFn clock)
    : path_(std::move(folder) + "LogFile.txt"), limit_(std::move(limit)), clock_(std::move(clock)) {}

ServiceLog::~ServiceLog() { Close(); }

bool ServiceLog::OpenFile(bool truncate) {
  const int flags = O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0);
  fd_ = ::open(path_.c_str(), flags, 0600);
  return fd_ >= 0;
}

int64_t ServiceLog::LengthLocked() {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return st.st_size;
}

void ServiceLog::Open() {
  ScopedLock lock(mutex_);
  ::tzset();
  if (fd_ >= 0) return;
  if (!OpenFile(false)) return;
  if (LengthLocked() > limit_()) {
    ::close(fd_);
    fd_ = -1;
    OpenFile(true);
  }
}

bool ServiceLog::Write(const std::string& text) {
  const std::time_t now = clock_();
  std::tm local{};
  ::localtime_r(&now, &local);
  {
    ScopedLock lock(mutex_);
    if (fd_ < 0) return false;
  }
  written_.fetch_add(1);
  lines_.Add(LogLinePrefix(local) + SanitiseLogText(text) + "\r\n");
  return true;
}

void ServiceLog::Append(std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  ScopedLock lock(mutex_);
  if (fd_ < 0) return;
  // O_APPEND and one write for whole lines keep lines whole.
  [[maybe_unused]] const ssize_t n = ::write(fd_, text.data(), text.size());
}

int32_t ServiceLog::GetSize() {
  lines_.Flush();
  ScopedLock lock(mutex_);
  const int64_t length = LengthLocked();
  return length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
}

void ServiceLog::Trim() {
  lines_.Flush();
  ScopedLock lock(mutex_);
  if (fd_ < 0 || LengthLocked() <= limit_()) return;
  ::close(fd_);
  fd_ = -1;
  OpenFile(true);
}

bool ServiceLog::TrimDue() { return TrimLook(true); }

bool ServiceLog::TrimPending() { return TrimLook(false); }

bool ServiceLog::TrimLook(bool counts) {
  const uint64_t written = written_.load();
  const int32_t limit = limit_();
  ScopedLock lock(mutex_);
  const bool due = !seenWritten_ || *seenWritten_ != written || seenLimit_ != limit;
  if (counts) {
    seenWritten_ = written;
    seenLimit_ = limit;
  }
  return due;
}

bool ServiceLog::Clear() {
  lines_.Flush();
  ScopedLock lock(mutex_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  return OpenFile(true);
}

std::optional<std::string> ServiceLog::ReadAll() {
  lines_.Flush();
  ScopedLock lock(mutex_);
  if (fd_ < 0) return std::nullopt;
  const int64_t size = LengthLocked();
  if (size <= 0) return std::nullopt;
  std::string raw(static_cast<size_t>(size), '\0');
  size_t got = 0;
  while (got < raw.size()) {
    const ssize_t n = ::pread(fd_, raw.data() + got, raw.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  raw.resize(got);
  if (raw.empty()) return std::nullopt;
  std::string text;
  text.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  return text;
}

void ServiceLog::Close() {
  lines_.Flush();
  ScopedLock lock(mutex_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace velmora::engine
