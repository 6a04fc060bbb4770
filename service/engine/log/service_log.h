#pragma once
// LogFile.txt: one line per message, "MM/DD/YY<TAB>HH:MM:SS<TAB>text" with a CR LF line end, in
// the Log folder. The file is emptied when it is over the size limit at start-up or when the
// upkeep task runs. Any thread may write; whole lines never interleave. Given a delayed runner,
// lines written within a gather window are appended together with one write (a round's update
// lines cost one write, not one each); every read of the log, its trimming and its closing
// append what waits first.
//
// A line is in the file whole or not at all: when the file takes only part of what is appended
// (a full disk), the line cut short is taken back (the file is cut back to where it began), and
// it and the lines after it are counted as lost. The first append that goes in again begins
// with a line saying how many were lost and why.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "service/engine/sync/gatherer.h"
#include "service/engine/sync/sync_mutex.h"

namespace velmora::engine {

class ServiceLog {
 public:
  using LimitFn = std::function<int32_t()>;
  using ClockFn = std::function<std::time_t()>;

  // `limit` gives the current log size limit (the settings' value); `clock` the time of a line.
  ServiceLog(std::string folder, LimitFn limit, ClockFn clock = [] { return std::time(nullptr); });
  ~ServiceLog();
  ServiceLog(const ServiceLog&) = delete;
  ServiceLog& operator=(const ServiceLog&) = delete;

  // Opens (creating) the file, emptying it when it is longer than the limit.
  void Open();
  // Lines wait for `runner` to append them with the others of their window; without one (null)
  // each is appended at once.
  void SetRunner(DelayedRunner runner) { lines_.SetRunner(std::move(runner)); }
  // Appends the lines that wait for their window now (the work that wrote them is done).
  void AppendWaiting() { lines_.Flush(); }
  // Appends one line; false when the log is not open. Control characters in the text (other
  // than tabs) are replaced, so a line is always one line.
  bool Write(const std::string& text);
  // The current length in bytes; 0 when not open.
  int32_t GetSize();
  // Empties the log when it is longer than the limit.
  void Trim();
  // True when the log may have outgrown its limit since the previous call (the first call
  // included): a line was written, or the limit changed. The save timer hands the trimming to a
  // worker only then, so an idle service's log upkeep wakes no thread.
  bool TrimDue();
  // What TrimDue would answer now, without counting as its call.
  bool TrimPending();
  // Empties the log; true when it is open afterwards.
  bool Clear();
  // The whole log with single line feeds; nullopt when it is not open, empty or unreadable.
  std::optional<std::string> ReadAll();
  void Close();

  std::string Path() const { return path_; }

 private:
  bool OpenFile(bool truncate);
  int64_t LengthLocked();
  // One line: the prefix of the present time, `text` with control characters replaced, CR LF.
  std::string Line(const std::string& text) const;
  void Append(std::vector<std::string>& lines);
  // TrimDue's answer; `counts`: remembered as its call.
  bool TrimLook(bool counts);

  SyncMutex mutex_;
  std::atomic<uint64_t> written_{0};  // lines written so far
  // Lines that could not be appended since the last that could, and the last failure's reason;
  // under the mutex.
  uint64_t lost_ = 0;
  std::string lostReason_;
  // What TrimDue saw at its previous call.
  std::optional<uint64_t> seenWritten_;
  int32_t seenLimit_ = 0;
  int fd_ = -1;
  std::string path_;
  LimitFn limit_;
  ClockFn clock_;
  Gatherer<std::string> lines_{[this](std::vector<std::string>& lines) { Append(lines); }};  // last: first to go
};

// "MM/DD/YY\tHH:MM:SS\t" for a local time.
std::string LogLinePrefix(const std::tm& local);

}  // namespace velmora::engine
