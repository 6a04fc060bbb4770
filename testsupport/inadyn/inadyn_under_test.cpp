/*
 * Writes an inadyn configuration plus resolver and hosts files into a temporary folder and runs
 * inadyn through unshare and sh, so bind mounts of those files over /etc/resolv.conf and
 * /etc/hosts apply only inside a new mount namespace. Start must come first; CheckNow and Stop
 * signal the process only while running_ is set, and the destructor stops it and removes the
 * folder. Output reads back the log file named when the process was started.
 */
#include "testsupport/inadyn/inadyn_under_test.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "testsupport/temp_root.h"

namespace velmora::testing {

namespace {

using namespace std::chrono_literals;

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::trunc);
  out << text;
  // False when the file could not be opened or written; Start treats that as a failure to start.
  return static_cast<bool>(out.flush());
}

// inadyn takes at most this many host names in one provider section (it skips the rest).
constexpr size_t kHostsPerSection = 50;

std::string Configuration(const InadynUnderTest::Setup& setup) {
  std::ostringstream conf;
  conf << "period = " << setup.period.count() << "\n";
  // Hosts are split into sections of at most fifty, each a separate custom provider with the same
  // server and credentials. Example: 120 hosts give loopback0 (hosts 0 to 49), loopback1 (50 to
  // 99) and loopback2 (100 to 119).
  for (size_t first = 0; first < setup.hosts.size(); first += kHostsPerSection) {
    conf << "custom loopback" << first / kHostsPerSection << " {\n"
         << "  username = \"" << setup.user << "\"\n"
         << "  password = \"" << setup.password << "\"\n"
         << "  ssl = false\n"
         << "  checkip-ssl = false\n"
         << "  checkip-server = " << setup.server << "\n"
         << "  checkip-path = /\n"
         << "  ddns-server = " << setup.server << "\n"
         << "  ddns-path = \"" << setup.updatePath << "\"\n"
         << "  hostname = {";
    const size_t end = std::min(setup.hosts.size(), first + kHostsPerSection);
    for (size_t i = first; i < end; ++i) conf << (i > first ? ", " : " ") << '"' << setup.hosts[i] << '"';
    conf << " }\n}\n";
  }
  return conf.str();
}

}  // namespace

std::string InadynUnderTest::Program() { return FindProgram({"/usr/sbin/inadyn", "/usr/bin/inadyn"}); }

InadynUnderTest::InadynUnderTest() : folder_(MakeTempFolder("/tmp/inadyn-XXXXXX")) {}

InadynUnderTest::~InadynUnderTest() {
  Stop();
  if (!folder_.empty()) RemoveTree(folder_);
}

bool InadynUnderTest::Start(const Setup& setup) {
  const std::string program = Program();
  // Refuses without an installed program, without a folder, or while a run is already going.
  if (program.empty() || folder_.empty() || running_) return false;
  const std::string cache = folder_ + "/cache";
  if (::mkdir(cache.c_str(), 0700) != 0 || !WriteText(folder_ + "/inadyn.conf", Configuration(setup)) ||
      !WriteText(folder_ + "/resolv.conf", "nameserver 127.0.0.1\noptions attempts:1\n") ||
      !WriteText(folder_ + "/hosts", "127.0.0.1 localhost\n")) {
    return false;
  }
  std::string prefix;
  // Each prefix word is single-quoted so sh passes it as one argument.
  for (const std::string& word : setup.execPrefix) prefix += "'" + word + "' ";
  // The mounts come first and are joined by &&, so a failed mount ends the shell without starting
  // inadyn; exec then replaces sh so that signals sent to the process reach inadyn.
  const std::string command = "mount --bind '" + folder_ + "/resolv.conf' /etc/resolv.conf && mount --bind '" +
                              folder_ + "/hosts' /etc/hosts && exec " + prefix + "'" + program + "' --foreground -f '" +
                              folder_ + "/inadyn.conf' --cache-dir='" + cache + "' -P '" + folder_ + "/inadyn.pid'";
  // unshare and sh exec what follows, so the process started is inadyn itself.
  if (!process_.Start({"/usr/bin/unshare", "--mount", "--", "/bin/sh", "-c", command}, {},
                      folder_ + "/output.log")) {
    return false;
  }
  running_ = true;
  // Up once inadyn itself has said its name (after the mounts, so nothing was looked up before).
  return process_.WaitUntilReady([&] { return Output().find("In-a-dyn version") != std::string::npos; }, 60s) ==
         BackgroundProcess::StartUp::kReady;
}

bool InadynUnderTest::CheckNow() { return running_ && process_.Signal(SIGUSR2); }

int InadynUnderTest::Stop() {
  // Returns -1 when nothing runs. After SIGTERM it waits up to ten seconds; when Wait gives a
  // negative code, Terminate is called with a one-second limit and that negative code is returned.
  if (!running_) return -1;
  running_ = false;
  process_.Signal(SIGTERM);
  const int code = process_.Wait(10s);
  if (code < 0) process_.Terminate(1s);
  return code;
}

std::string InadynUnderTest::Output() const {
  std::ifstream in(folder_ + "/output.log");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace velmora::testing
