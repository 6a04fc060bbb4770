/*
 * Makes one network namespace per object with iproute2. The constructor checks for root and the ip
 * program, deletes namespaces left by dead test processes, adds velmora-test-<pid>-<counter> and
 * brings its lo up. ok_ is true only when all of that worked, and the other methods return false
 * at once without it. Set-up commands go through Ip as `ip -n <name>`. Run joins the namespace
 * from a fresh thread, so the caller's thread stays where it was. The destructor deletes the
 * namespace and its /etc/netns folder.
 */
#include "testsupport/netns/network_namespace.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <thread>

#include "platform/persist/atomic_file.h"

namespace velmora::testing {

namespace {

constexpr const char* kPrefix = "velmora-test-";
// Where `ip netns exec` finds the files it binds over /etc for a namespace.
constexpr const char* kNetnsEtc = "/etc/netns/";

// Drops trailing newlines and spaces from command output for error messages: "x \n" becomes "x".
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Whether `name` is a namespace of a test process that no longer runs.
bool Abandoned(const std::string& name) {
  // Names have the form velmora-test-<pid>-<n>; for "velmora-test-4242-3" the pid read is 4242.
  if (name.rfind(kPrefix, 0) != 0) return false;
  const std::string rest = name.substr(std::string(kPrefix).size());
  const int pid = std::atoi(rest.substr(0, rest.find('-')).c_str());
  // kill with signal 0 sends nothing and only checks the pid. Only ESRCH (no such process) counts
  // as abandoned, so a live process owned by another user (EPERM) is left alone.
  return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes namespaces, and their files under /etc/netns, that test processes which no longer run
// left behind (a crash, a kill).
void RemoveAbandoned() {
  std::error_code error;
  // With the error_code overload, a missing folder sets `error` and the loop runs zero times
  // instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator("/run/netns", error)) {
    const std::string file = entry.path().filename().string();
    if (Abandoned(file)) RunCommand({IpProgram(), "netns", "delete", file});
  }
  for (const auto& entry : std::filesystem::directory_iterator(kNetnsEtc, error)) {
    if (Abandoned(entry.path().filename().string())) std::filesystem::remove_all(entry.path(), error);
  }
}

}  // namespace

// Returns the first executable of the usual paths. When none is executable it returns the first
// path, so the constructor's check fails with a message naming it.
std::string IpProgram() {
  for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
    if (::access(path, X_OK) == 0) return path;
  return "/usr/sbin/ip";
}

NetworkNamespace::NetworkNamespace() {
  if (::geteuid() != 0) {
    error_ = "needs root: network namespaces can only be made by root";
    return;
  }
  if (::access(IpProgram().c_str(), X_OK) != 0) {
    error_ = "needs iproute2 (" + IpProgram() + ") to make network namespaces";
    return;
  }
  RemoveAbandoned();
  // The counter is shared by every object in the process, so two namespaces made by one test still
  // get distinct names.
  static std::atomic<int> counter{0};
  name_ = kPrefix + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  const auto made = RunCommand({IpProgram(), "netns", "add", name_});
  if (made.exitCode != 0) {
    error_ = "cannot make a network namespace here: " + Trimmed(made.err);
    return;
  }
  // ok_ is set before SetLinkUp because Ip refuses to run while it is false. If lo cannot be
  // brought up, the namespace is deleted and ok_ goes back to false, so the destructor leaves it
  // alone.
  ok_ = true;
  if (!SetLinkUp("lo", true)) {
    ok_ = false;
    RunCommand({IpProgram(), "netns", "delete", name_});
  }
}

NetworkNamespace::~NetworkNamespace() {
  if (!ok_) return;
  RunCommand({IpProgram(), "netns", "delete", name_});
  std::error_code error;
  // A missing folder (no resolver was set) is ignored through the error_code overload.
  std::filesystem::remove_all(kNetnsEtc + name_, error);
}

bool NetworkNamespace::SetResolverConfig(const std::string& text) {
  if (!ok_) return false;
  const std::string folder = kNetnsEtc + name_;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // When the write itself fails, WriteFileAtomic fills error_ itself; only a folder failure is
  // worded here.
  if (error || !persist::WriteFileAtomic(folder + "/resolv.conf", text, 0644, &error_)) {
    if (error) error_ = "cannot make " + folder + ": " + error.message();
    return false;
  }
  return true;
}

bool NetworkNamespace::Ip(const std::vector<std::string>& args) {
  if (!ok_) return false;
  std::vector<std::string> argv{IpProgram(), "-n", name_};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto result = RunCommand(argv);
  if (result.exitCode == 0) return true;
  std::string command;
  // The message repeats the command after "ip", as in "ip link set dev vA up: <stderr>".
  for (const auto& arg : args) command += " " + arg;
  error_ = "ip" + command + ": " + Trimmed(result.err);
  return false;
}

bool NetworkNamespace::AddVethPair(const std::string& name, const std::string& mac, const std::string& peerName,
                                   const std::string& peerMac) {
  return Ip({"link", "add", name, "address", mac, "type", "veth", "peer", "name", peerName, "address", peerMac});
}

bool NetworkNamespace::SetLinkUp(const std::string& interface, bool up) {
  return Ip({"link", "set", "dev", interface, up ? "up" : "down"});
}

bool NetworkNamespace::WaitForOperState(const std::string& interface, bool up,
                                        std::chrono::milliseconds timeout) {
  if (!ok_) return false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto result = RunCommand({IpProgram(), "-n", name_, "-o", "link", "show", "dev", interface});
    if (result.exitCode != 0) {
      error_ = "ip link show dev " + interface + ": " + Trimmed(result.err);
      return false;
    }
    // The one-line `-o` output contains " state UP " only when the interface is operational. Its
    // presence is compared with `up`, so waiting for down also ends on states such as DOWN or
    // LOWERLAYERDOWN. The check repeats every 20 ms and fails only after a check at or past the
    // deadline, with the last output in the message.
    if ((result.out.find(" state UP ") != std::string::npos) == up) return true;
    if (std::chrono::steady_clock::now() >= deadline) {
      error_ = interface + " did not become " + (up ? "operational" : "non-operational") + ": " + Trimmed(result.out);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool NetworkNamespace::AddAddress(const std::string& interface, const std::string& cidr) {
  return Ip({"address", "add", cidr, "dev", interface});
}

uint32_t NetworkNamespace::IndexOf(const std::string& interface) {
  uint32_t index = 0;
  // if_nametoindex must run inside the namespace, where it gives 0 for a name it does not know.
  Run([&] { index = ::if_nametoindex(interface.c_str()); });
  return index;
}

bool NetworkNamespace::Run(const std::function<void()>& code) {
  if (!ok_) return false;
  bool joined = false;
  // setns moves only the calling thread, so a throwaway thread joins the namespace and the caller
  // keeps its own. `joined` is read only after join(), which orders it after the worker's write. A
  // failed open also leaves `joined` false.
  std::thread worker([&] {
    const int fd = ::open(("/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    joined = ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    if (joined) code();
  });
  worker.join();
  if (!joined) error_ = "cannot join network namespace " + name_;
  return joined;
}

CommandResult NetworkNamespace::RunProgram(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
  std::vector<std::string> full = ExecPrefix();
  full.insert(full.end(), argv.begin(), argv.end());
  return RunCommand(full, {}, timeout);
}

// RunProgram and NamedServer put this `ip netns exec <name>` prefix before their own arguments.
std::vector<std::string> NetworkNamespace::ExecPrefix() const { return {IpProgram(), "netns", "exec", name_}; }

}  // namespace velmora::testing
