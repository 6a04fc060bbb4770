#include "testsupport/console/velmora_under_test.h"

#include <signal.h>
#include <sys/stat.h>

#include "platform/persist/atomic_file.h"
#include "platform/registry/registry.h"
#include "service/engine/settings/registry_values.h"
#include "service/engine/settings/console_password_file.h"
#include "testsupport/build_paths.h"
#include "testsupport/console/console_client.h"

namespace velmora::testing {

using namespace std::chrono_literals;

bool VelmoraUnderTest::Start(const std::string& ipFilter, const std::vector<std::string>& extraEnv) {
  std::string why;
  if (engine::CreateConsolePasswordFileIfMissing(why) == persist::Creation::kFailed) return false;
  return Launch(ipFilter, extraEnv);
}

std::string VelmoraUnderTest::Password() const {
  // Read from this root's file, whichever root is in force: a pair's test has two.
  const std::string text =
      persist::ReadTextFile(root_.path() + "/etc/velmora/" + engine::kConsolePasswordFileName).value_or("");
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool VelmoraUnderTest::Launch(const std::string& ipFilter, const std::vector<std::string>& extraEnv) {
  port_ = port_ != 0 && keepPort_ ? port_ : FreeTcpPort();
  registry::Key key;
  if (!registry::Key::Create(registry::HiveId::LocalMachine, engine::kServiceRegistryKey, key).ok() ||
      !key.SetString("ServerPort", std::to_string(port_)).ok()) {
    return false;
  }
  if (ipFilter.empty()) {
    key.DeleteValue("IPFilter");
  } else if (!key.SetString("IPFilter", ipFilter).ok()) {
    return false;
  }

  // A restart finds the earlier run's lines there, unless its Log folder is a mount of its own.
  const std::string hostLog = root_.LogFolder() + "LogFile.txt";
  struct stat before {};
  const bool hadLog = ::stat(hostLog.c_str(), &before) == 0;
  const size_t logBefore = Log().size();
  std::vector<std::string> argv = prefix_;
  argv.push_back(ProgramPath("velmora"));
  if (!process_.Start(argv, extraEnv, root_.path() + "/velmora.out")) return false;
  running_ = true;
  bool listening = false;
  WaitFor(
      [&] {
        struct stat seen {};
        const bool sameLog = hadLog && ::stat(LogPath().c_str(), &seen) == 0 && seen.st_dev == before.st_dev &&
                             seen.st_ino == before.st_ino;
        const std::string all = persist::ReadTextFile(LogPath()).value_or("");
        const size_t skip = sameLog ? logBefore : 0;
        const std::string log = all.size() > skip ? all.substr(skip) : std::string();
        // A console port held by another socket is tried again until it comes free: only the
        // start line (or the program's end) settles the start.
        listening = log.find("TCP/IP Server started succeesfuly!") != std::string::npos;
        return listening || !process_.Running();
      },
      startLimit_);
  return listening;
}

int VelmoraUnderTest::Stop(std::chrono::milliseconds limit) {
  if (!running_) return -1;
  running_ = false;
  if (!process_.Signal(SIGTERM)) return -1;
  return process_.Wait(limit);
}

bool VelmoraUnderTest::Kill() {
  if (!running_) return false;
  running_ = false;
  if (!process_.Signal(SIGKILL)) return false;
  process_.Wait(10s);
  return true;
}

std::string VelmoraUnderTest::LogPath() const {
  const std::string path = root_.LogFolder() + "LogFile.txt";
  return running_ ? "/proc/" + std::to_string(process_.pid()) + "/root" + path : path;
}

std::string VelmoraUnderTest::Log() const {
  // Once the program has ended, its own view may be gone: the folder as the test sees it.
  if (auto seen = persist::ReadTextFile(LogPath())) return *seen;
  return persist::ReadTextFile(root_.LogFolder() + "LogFile.txt").value_or("");
}

}  // namespace velmora::testing
