/*
 * Writes the log through one descriptor opened with O_APPEND, keeping it, the lost-line count and
 * the trim bookkeeping under one mutex. Write formats each line at once, with its time, and hands
 * it to the gatherer. The gatherer later passes a batch to Append for a single write. GetSize,
 * Trim, ReadAll, Clear and Close flush the gatherer before taking the mutex, because that flush's
 * Append takes it itself.
 */
#include "service/engine/log/service_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace velmora::engine {

namespace {

// "mm/dd/yy\thh:mm:ss\t", written without the formatting machinery: every update writes a line.
constexpr size_t kPrefixLength = 18;

// Each field keeps its last two digits: tm_year 124 gives "24", and tm_mon 0 becomes "01" after
// the +1.
void AppendPrefix(std::string& out, const std::tm& t) {
  const auto two = [&out](int value, char after) {
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
    out += after;
  };
  two(t.tm_mon + 1, '/');
  two(t.tm_mday, '/');
  two(t.tm_year % 100, '\t');
  two(t.tm_hour, ':');
  two(t.tm_min, ':');
  two(t.tm_sec, '\t');
}

// Control characters other than tab are written as '?', so that no text breaks a line.
bool IsUnsafeLogChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Bytes 0x80 and up pass through, so only ASCII control characters and DEL become '?'.
  return (u < 0x20 && c != '\t') || u == 0x7F;
}

}  // namespace

std::string LogLinePrefix(const std::tm& t) {
  std::string text;
  text.reserve(kPrefixLength);
  AppendPrefix(text, t);
  return text;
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
  // If reopening with O_TRUNC fails, fd_ stays -1 and every Write returns false.
  if (LengthLocked() > limit_()) {
    ::close(fd_);
    fd_ = -1;
    OpenFile(true);
  }
}

std::string ServiceLog::Line(const std::string& text) const {
  const std::time_t now = clock_();
  std::tm local{};
  ::localtime_r(&now, &local);
  std::string line;
  line.reserve(kPrefixLength + text.size() + 2);
  AppendPrefix(line, local);
  for (const char c : text) line += IsUnsafeLogChar(c) ? '?' : c;
  line += "\r\n";
  return line;
}

bool ServiceLog::Write(const std::string& text) {
  {
    ScopedLock lock(mutex_);
    // Only the open check is locked; the line gets its time now, not when its batch is appended.
    if (fd_ < 0) return false;
  }
  // Counts lines accepted, whether or not their append later succeeds; TrimLook compares it.
  written_.fetch_add(1);
  lines_.Add(Line(text));
  return true;
}

void ServiceLog::Append(std::vector<std::string>& lines) {
  ScopedLock lock(mutex_);
  if (fd_ < 0) return;
  // The lost lines' count goes first: it is about what came before these.
  const bool noted = lost_ > 0;
  if (noted) {
    lines.insert(lines.begin(), Line(std::to_string(lost_) + (lost_ == 1 ? " log line was" : " log lines were") +
                                     " lost: the log could not be written (" + lostReason_ + ")"));
  }
  std::string text;
  for (const std::string& line : lines) text += line;
  // O_APPEND under the lock: nothing else appends between the start and the end.
  const int64_t start = LengthLocked();
  size_t written = 0;
  int error = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + written, text.size() - written);
    if (n > 0) {
      written += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A write of zero bytes is taken as ENOSPC, so the loop cannot spin.
      error = n < 0 ? errno : ENOSPC;
      break;
    }
  }
  if (written == text.size()) {
    lost_ = 0;
    return;
  }
  // The lines that went in whole stay; the one cut short is taken back.
  size_t kept = 0;
  size_t keptLines = 0;
  while (keptLines < lines.size() && kept + lines[keptLines].size() <= written) kept += lines[keptLines++].size();
  if (written > kept) {
    [[maybe_unused]] const int cut = ::ftruncate(fd_, static_cast<off_t>(start) + static_cast<off_t>(kept));
  }
  if (noted && keptLines > 0) lost_ = 0;  // the count went in: it starts again
  // The note line is never counted, because it is rebuilt from lost_. A one-line batch behind a
  // note, none kept, adds 2 - 0 - 1 = 1.
  lost_ += lines.size() - keptLines - (noted && keptLines == 0 ? 1 : 0);
  lostReason_ = std::error_code(error, std::generic_category()).message();
}

int32_t ServiceLog::GetSize() {
  lines_.Flush();
  ScopedLock lock(mutex_);
  const int64_t length = LengthLocked();
  // Lengths past INT32_MAX are reported as INT32_MAX.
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
  // Due on the first call, after any line written since, or when the limit changed. Only TrimDue
  // records what it saw.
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
    // Reads from offset 0 whatever the append position. A read of zero ends early, and the text is
    // cut to what was got.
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
    // A CR is dropped only before an LF, so a lone CR stays.
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  return text;
}

void ServiceLog::Close() {
  // Lines still waiting reach the file before the descriptor closes, which the destructor relies
  // on.
  lines_.Flush();
  ScopedLock lock(mutex_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace velmora::engine
