/*
 * Runs a command line as a child process with pipes and exposes it to scripts as an object with
 * Status, ExitCode, ProcessID, Terminate and three text streams. Child owns the process id, a
 * pidfd for waiting, the write end of the program's input and the buffered read ends of its output
 * and error. The Exec object and its streams share that one Child. Each read pumps both output
 * pipes, so a program that fills one pipe while the script reads the other keeps running. Every
 * wait polls in slices and ends the script with an untrappable abort when the service stops or the
 * host interrupts.
 */
#include "platform/script/exec_object.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/process/process.h"
#include "platform/stop/stop_signal.h"
#include "platform/script/builtins.h"
#include "platform/script/conversions.h"
#include "platform/script/errors.h"
#include "platform/script/text.h"

namespace velmora::script {

namespace {

// Waits are cut into slices so the engine's interrupt flag (not a descriptor) is seen soon.
constexpr int kSliceMs = 50;
// How long a look at Status waits for a running program to end: a script that polls Status in
// a loop lets the program run instead of spending its step budget.
constexpr auto kStatusPause = std::chrono::milliseconds(10);

// Leaves fd at -1, so a second close or a later check of the descriptor sees it as closed.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The running program and our ends of its pipes, shared by the Exec object and its streams.
class Child {
 public:
  Child(const process::StartResult& started, std::shared_ptr<ShellContext> context)
      : context_(std::move(context)), pid_(started.pid) {
    input_ = started.stdinFd;
    streams_[0].fd = started.stdoutFd;
    streams_[1].fd = started.stderrFd;
    // On failure this is -1, and Status then checks without waiting.
    pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  }
  ~Child() {
    CloseFd(input_);
    for (Stream& s : streams_) CloseFd(s.fd);
    CloseFd(pidFd_);
    // A program that is still running, or not yet collected, is handed to a background reaper so
    // it does not stay a zombie.
    if (!reaped_) process::ReapInBackground(pid_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  int pid() const { return pid_; }

  // 0 while the program runs, 1 once it ended.
  int32_t Status() {
    // If the program has not ended, Status waits up to kStatusPause for the pidfd to become
    // readable and then checks again.
    if (Reap()) return 1;
    if (pidFd_ >= 0) Wait({{pidFd_, POLLIN, 0}}, kStatusPause);
    return Reap() ? 1 : 0;
  }

  int32_t ExitCode() {
    Reap();
    // This is 0 while the program runs and -1 when it was ended by a signal.
    return reaped_ ? exitCode_ : 0;
  }

  void Terminate() {
    // No signal is sent once the program has been reaped, because its pid may then belong to
    // another process.
    if (!Reap()) ::kill(pid_, SIGTERM);
  }

  // Output stream 0 (standard output) or 1 (standard error): reads until `enough` holds for its
  // buffer or the stream ended; the buffer is then the caller's to take from.
  template <typename F>
  std::string& Fill(int which, F&& enough) {
    Stream& wanted = streams_[which];
    while (!enough(wanted.buffer) && wanted.fd >= 0) Pump(-1);
    return wanted.buffer;
  }
  bool Ended(int which) const { return streams_[which].fd < 0; }

  void Write(std::string_view text) {
    // Input closed through StdIn.Close raises bad file mode.
    if (input_ < 0) Raise(error::kBadFileMode);
    while (!text.empty()) {
      const ssize_t n = WriteQuietly(text);
      if (n > 0) {
        text.remove_prefix(static_cast<size_t>(n));
      } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        Pump(input_);
      } else {
        Raise(error::kDeviceIo);  // the program closed its standard input
      }
    }
  }
  void CloseInput() { CloseFd(input_); }

 private:
  struct Stream {
    int fd = -1;
    std::string buffer;
  };

  bool Reap() {
    if (reaped_) return true;
    int status = 0;
    // WNOHANG makes this only a check; any result other than the pid means the program has not
    // ended yet.
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r != pid_) return false;
    reaped_ = true;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
  }

  // A write to the program's input; a program that went away gives EPIPE, not the signal.
  ssize_t WriteQuietly(std::string_view text) {
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    // The signal is blocked for this thread only during the write.
    sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t n = ::write(input_, text.data(), text.size());
    const int error = errno;
    if (n < 0 && error == EPIPE) {
      const timespec none{0, 0};
      // A SIGPIPE raised by this write stays pending while it is blocked; it is taken here so it
      // is not delivered when the old mask returns.
      while (::sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // errno is saved and restored because the signal calls in between may change it.
    errno = error;
    return n;
  }

  // One round: waits until an output stream has data (read into its buffer) or, when
  // `writable` is given, until that descriptor takes more.
  void Pump(int writable) {
    std::vector<pollfd> fds;
    for (const Stream& s : streams_)
      if (s.fd >= 0) fds.push_back({s.fd, POLLIN, 0});
    if (writable >= 0) fds.push_back({writable, POLLOUT, 0});
    // No time limit, but Wait still returns early for a stop or interrupt.
    Wait(fds, std::chrono::milliseconds(-1));
    for (Stream& s : streams_) {
      if (s.fd < 0) continue;
      char block[8192];
      // Every open stream is read after the poll. EAGAIN from a stream without data leaves it
      // open, while 0 (end of file) or another error closes it.
      const ssize_t n = ::read(s.fd, block, sizeof block);
      if (n > 0) {
        s.buffer.append(block, static_cast<size_t>(n));
        // A program that writes without end runs into the script's text size limit instead of
        // exhausting memory.
        CheckTextSize(s.buffer.size());
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        CloseFd(s.fd);
      }
    }
  }

  // Waits for any of `fds` (up to `limit`; negative: no limit) in slices, ending the script's
  // call when the service stops or the engine is interrupted.
  void Wait(std::vector<pollfd> fds, std::chrono::milliseconds limit) {
    // The stop descriptor goes last, which is why fds.back() is checked below.
    fds.push_back({stop::StopFd(), POLLIN, 0});
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int slice = kSliceMs;
      if (limit.count() >= 0) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The slice is capped at kSliceMs and by the time left. For example, kStatusPause gives
        // one poll of 10 ms, while a negative limit polls in 50 ms slices until something happens.
        slice = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(left.count(), kSliceMs)));
      }
      for (pollfd& p : fds) p.revents = 0;
      const int n = ::poll(fds.data(), fds.size(), slice);
      // The stop and interrupt checks come before the result check, so they win even when data is
      // also ready.
      if (fds.back().revents & POLLIN) Stopped(error::kStoppedByServiceText);
      if (context_->interrupt && context_->interrupt->load()) Stopped("The script was stopped by its host");
      if (n > 0) return;
      // A failed poll other than EINTR returns instead of looping; the caller's read or waitpid
      // then decides.
      if (n < 0 && errno != EINTR) return;
      if (limit.count() >= 0 && std::chrono::steady_clock::now() >= deadline) return;
    }
  }

  [[noreturn]] static void Stopped(const char* why) {
    RuntimeError e;
    e.number = error::kAborted;
    e.description = why;
    e.source = std::string(kRuntimeErrorSource);
    // Marked untrappable so On Error Resume Next cannot keep the script running.
    e.trappable = false;
    throw e;
  }

  std::shared_ptr<ShellContext> context_;
  int pid_;
  int pidFd_ = -1;
  int input_ = -1;
  Stream streams_[2];
  bool reaped_ = false;
  int exitCode_ = 0;
};

// StdOut or StdErr: a text stream that reads as the program writes.
class OutputStream : public Object {
 public:
  OutputStream(std::shared_ptr<Child> child, int which) : child_(std::move(child)), which_(which) {}

  std::string TypeName() const override { return "TextStream"; }
  bool HasMember(std::string_view name) const override {
    return name == "read" || name == "readline" || name == "readall" || name == "skip" || name == "skipline" ||
           name == "atendofstream" || name == "atendofline" || name == "close" || name == "line" || name == "column";
  }

  Outcome Invoke(std::string_view name, Access access, std::vector<Value>& args, Value& result) override {
    if (!HasMember(name) || access != Access::Get) return Outcome::Error(error::kNoSuchMember);
    const bool counted = name == "read" || name == "skip";
    // Read and Skip take a count; the other members take no arguments.
    if (args.size() != (counted ? 1u : 0u)) return Outcome::Error(error::kWrongArgumentCount);
    // Close does nothing; the pipe stays open for the other references.
    if (name == "close") return Outcome::Ok();
    if (name == "line") {
      result = Value::Long(line_);
      return Outcome::Ok();
    }
    if (name == "column") {
      result = Value::Long(column_);
      return Outcome::Ok();
    }
    if (name == "atendofstream") {
      // This blocks until at least one byte arrives or the stream ends; only then is the answer
      // known.
      result = Value::Bool(Fill([](const std::string& b) { return !b.empty(); }).empty());
      return Outcome::Ok();
    }
    if (name == "atendofline") {
      const std::string& buffer = Fill([](const std::string& b) { return !b.empty(); });
      result = Value::Bool(buffer.empty() || buffer[0] == '\n' || buffer[0] == '\r');
      return Outcome::Ok();
    }
    std::string text;
    if (counted) {
      const int32_t count = ToLong(args[0]);
      if (count < 0) Raise(error::kInvalidCall);
      const auto n = static_cast<size_t>(count);
      std::string& buffer = Fill([n](const std::string& b) { return CharCount(b) >= n; });
      // The count is in characters, and Substring's size turns n characters into the byte length
      // to take.
      text = Take(buffer, Substring(buffer, 0, n).size());
    } else if (name == "readline" || name == "skipline") {
      std::string& buffer = Fill([](const std::string& b) { return b.find('\n') != std::string::npos; });
      // ReadLine after the last byte raises past end of file; a last line without a newline is
      // still returned.
      if (buffer.empty() && child_->Ended(which_)) Raise(error::kPastEndOfFile);
      const size_t end = buffer.find('\n');
      text = Take(buffer, end == std::string::npos ? buffer.size() : end + 1);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      // Both \n and \r\n line ends are removed.
      if (!text.empty() && text.back() == '\r') text.pop_back();
    } else {
      // Never enough, so ReadAll reads until the program closes the stream.
      std::string& buffer = Fill([](const std::string&) { return false; });
      text = Take(buffer, buffer.size());
    }
    // Skip and SkipLine still consume and count, but return nothing.
    if (name == "read" || name == "readline" || name == "readall") result = Value::Str(std::move(text));
    return Outcome::Ok();
  }

 private:
  template <typename F>
  std::string& Fill(F&& enough) {
    return child_->Fill(which_, std::forward<F>(enough));
  }

  // Takes the first `bytes` of the buffer, counting lines and columns as they go.
  std::string Take(std::string& buffer, size_t bytes) {
    std::string text = buffer.substr(0, bytes);
    buffer.erase(0, bytes);
    for (size_t i = 0; i < text.size(); i += CharLength(text, i)) {
      if (text[i] == '\n') {
        ++line_;
        column_ = 1;
      } else {
        ++column_;
      }
    }
    return text;
  }

  std::shared_ptr<Child> child_;
  int which_;
  int32_t line_ = 1;
  int32_t column_ = 1;
};

// StdIn: what the script writes reaches the program's standard input.
class InputStream : public Object {
 public:
  explicit InputStream(std::shared_ptr<Child> child) : child_(std::move(child)) {}

  std::string TypeName() const override { return "TextStream"; }
  bool HasMember(std::string_view name) const override {
    return name == "write" || name == "writeline" || name == "writeblanklines" || name == "close";
  }

  Outcome Invoke(std::string_view name, Access access, std::vector<Value>& args, Value& result) override {
    (void)result;
    if (!HasMember(name) || access != Access::Get) return Outcome::Error(error::kNoSuchMember);
    if (name == "close") {
      if (!args.empty()) return Outcome::Error(error::kWrongArgumentCount);
      child_->CloseInput();
    } else if (name == "write") {
      if (args.size() != 1) return Outcome::Error(error::kWrongArgumentCount);
      child_->Write(ToText(args[0]));
    } else if (name == "writeline") {
      if (args.size() > 1) return Outcome::Error(error::kWrongArgumentCount);
      child_->Write((HasArg(args, 0) ? ToText(args[0]) : std::string()) + "\n");
    } else {
      if (args.size() != 1) return Outcome::Error(error::kWrongArgumentCount);
      const int32_t lines = ToLong(args[0]);
      if (lines < 0) Raise(error::kInvalidCall);
      // The size is checked before the string of newlines is built.
      CheckTextSize(static_cast<size_t>(lines));
      child_->Write(std::string(static_cast<size_t>(lines), '\n'));
    }
    return Outcome::Ok();
  }

 private:
  std::shared_ptr<Child> child_;
};

class ExecObject : public Object {
 public:
  explicit ExecObject(std::shared_ptr<Child> child)
      : child_(child),
        stdOut_(std::make_shared<OutputStream>(child, 0)),
        stdErr_(std::make_shared<OutputStream>(child, 1)),
        stdIn_(std::make_shared<InputStream>(child)) {}

  std::string TypeName() const override { return "IWshExec"; }
  bool HasMember(std::string_view name) const override {
    return name == "status" || name == "exitcode" || name == "processid" || name == "stdout" || name == "stderr" ||
           name == "stdin" || name == "terminate";
  }

  Outcome Invoke(std::string_view name, Access access, std::vector<Value>& args, Value& result) override {
    if (!HasMember(name) || access != Access::Get) return Outcome::Error(error::kNoSuchMember);
    if (!args.empty()) return Outcome::Error(error::kWrongArgumentCount);
    if (name == "status") result = Value::Long(child_->Status());
    else if (name == "exitcode") result = Value::Long(child_->ExitCode());
    else if (name == "processid") result = Value::Long(child_->pid());
    else if (name == "stdout") result = Value::Obj(stdOut_);
    else if (name == "stderr") result = Value::Obj(stdErr_);
    else if (name == "stdin") result = Value::Obj(stdIn_);
    else child_->Terminate();
    return Outcome::Ok();
  }

 private:
  std::shared_ptr<Child> child_;
  std::shared_ptr<Object> stdOut_;
  std::shared_ptr<Object> stdErr_;
  std::shared_ptr<Object> stdIn_;
};

}  // namespace

Outcome StartExec(const std::string& commandLine, const std::shared_ptr<ShellContext>& context, Value& result) {
  process::StartOptions options;
  options.pipes = true;
  // Not reaped in the background because Child reaps the program itself to learn its exit code.
  options.reapInBackground = false;
  options.workingDirectory = context->currentDirectory;
  // The script's environment changes are passed as NAME=value entries on top of the inherited
  // environment.
  for (const auto& [variable, value] : context->environment) options.extraEnv.push_back(variable + "=" + value);
  const process::StartResult started = process::StartCommandLine(commandLine, options);
  // A failure to start becomes the script's error here; no Exec object is made.
  if (!started.started) return StartFailure(started.error);
  result = Value::Obj(std::make_shared<ExecObject>(std::make_shared<Child>(started, context)));
  return Outcome::Ok();
}

}  // namespace velmora::script
