// What velmora costs while it idles and when an address changes, measured side by side with
// inadyn (Debian's package, when it is installed) on the same loopback Internet.
//
//   build/bench/idle_memory_benchmark [--accounts=10,100,1000,10000] [--idle_window=180]
//                                     [--check_period=60] [--velmora_check_period=600]
//                                     [--peer=inadyn|none]
//                                     [--measure=cpu|instructions] [--rounds=1]
//                                     [--benchmark_...]
//
//   --accounts      the sizes measured: N accounts (velmora) or N host names (inadyn); default
//                   10,100,1000,10000
//   --idle_window   seconds of the idle window whose CPU time is measured; default 180
//   --check_period  seconds between two looks at the what-is-my-IP page: inadyn's period
//                   (default 60, inadyn's own default)
//   --velmora_check_period
//                   the same for velmora: its detection method's interval (default 600, the
//                   shortest its console allows for the web-page method); give the same value as
//                   --check_period for both programs to do the same work while idle
//   --peer          inadyn (the default when it is installed) or none: leaves its column out
//   --measure       cpu (the default): CPU time in ms of the whole process, threads that ended
//                   in between included, from a control group made for it (cgroup cpuacct or
//                   cpu.stat; needs root), else from its live threads' schedstat (which misses
//                   a thread that ends, such as a console's session); which one is printed. On
//                   a machine shared with other work it carries their noise (a virtual CPU
//                   taken away counts as run time). instructions: both programs run under valgrind's
//                   callgrind, and the figures are millions of instructions (Ir) between two
//                   dumps: exact and repeatable, whatever the machine's load, but slow (velmora
//                   at 10000 accounts takes about 20 minutes); rss_MB is then valgrind's, not
//                   the program's
//   --rounds        K: velmora's round with a console and its warm round, and inadyn's round,
//                   are each the median of K rounds in a row (default 1: one round each); the
//                   round after idle is always one round, the first after the window
//   --benchmark_filter=SideBySide/velmora  and the other Google Benchmark flags work as usual.
//
// One benchmark per program and size (SideBySide/velmora/N, SideBySide/inadyn/N) runs the whole
// story once, and a table of both programs and their ratios is printed at the end. Both programs
// look at a loopback page ("Current IP Address: a.b.c.d"), and update every name at a loopback
// update server over plain http with Basic credentials ("GET /nic/update?hostname=..&myip=..",
// answered "good <address>"): velmora with N Generic accounts of the web-page method (the page
// reached through the service's proxy setting, which leads to the loopback server), inadyn with
// one custom provider of N host names. Every figure is of the program's own process:
//   rss_MB               VmRSS once the first update round (every name updated) has settled
//                        for 2 s; velmora's first round comes from its first detection tick,
//                        after a console's password login (and leave) right after the start
//   idle_ms_per_min      CPU time (see --measure) over the idle window, per minute
//                        (with --measure=instructions: millions of instructions, here and below);
//                        velmora's window starts once the first round's statuses are on disk
//   round_ms             CPU time of a round after an address change: from just before the
//                        program is told to look (velmora: a console asks for a detection and
//                        leaves at once; inadyn: SIGUSR2) until every name was updated, plus 1 s;
//                        velmora's comes right after the idle window, so it is the first round
//                        after the service went quiet (inadyn's: the median of --rounds)
//   round_console_ms     the same with one console connected that receives every status on a
//                        thread of the benchmark's own (the median of --rounds)
//   warm_round_ms        velmora: the same again right after, without a console (a warm round;
//                        the median of --rounds)
//   first_update_ms      velmora: from the request to the first update request of the round
//                        after the idle window; warm_first_update_ms the same for the warm round
//   idle_threads         velmora: threads while idle
//   window_looks         how many times the program looked at the page during the idle window.
//                        inadyn looks once per provider section, and a section takes at most 50
//                        names: above 50 names it looks ceil(N / 50) times a period where velmora,
//                        with its one web-page method, looks once. For the same work
//                        SideBySide/inadyn-one-section/N (run above 50 names) measures inadyn's idle
//                        window with one section of 50 names, which looks as often as velmora, and
//                        the table's "idle a minute, equal looks" row sets velmora beside it; inadyn's
//                        idle is mostly its wake-up every second to look for a command, and the
//                        names it leaves out cost it only their comparison with the address at
//                        each look
//   stop_ms              wall time from the stop request (SIGTERM) until the program's exit was
//                        seen (the wait looks every 20 ms)
//
// SideBySide/exchanges/N adds two reference rows to the table: the CPU time of a round's loopback
// exchanges alone (the page and N updates, made by one thread of the benchmark with blocking
// sockets), the least that a round of either program can cost on this machine, after the idle
// window and warm.
//
// The two benchmarks at the end (IdleServiceRss, RssAfterAnUpdateRound) measure velmora alone with
// the test plug-ins: the resident memory of a started service, and after one round started by a
// console.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/basic_credentials.h"
#include "platform/persist/atomic_file.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/common/settings_record.h"
#include "plugins/update/settings/generic_settings.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "service/engine/core/tests/engine_fixture.h"
#include "service/engine/settings/conf_file.h"
#include "testsupport/build_paths.h"
#include "testsupport/child_process.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/inadyn/inadyn_under_test.h"
#include "testsupport/plugins/test_plugins.h"
#include "testsupport/process_status.h"
#include "testsupport/provider_server/provider_server.h"

namespace {

using namespace velmora;
using namespace velmora::engine;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kSettle = std::chrono::seconds(2);

// ---------------------------------------------------------------------------------------------
// The command line of the side-by-side figures.

struct Options {
  std::vector<int> accounts{10, 100, 1000, 10000};
  std::chrono::seconds idleWindow{180};
  std::chrono::seconds checkPeriod{60};
  std::chrono::seconds velmoraCheckPeriod{600};
  bool inadyn = true;
  bool instructions = false;  // count instructions under callgrind instead of CPU time
  int rounds = 1;             // rounds of which a round figure is the median
};

Options& TheOptions() {
  static Options options;
  return options;
}

std::vector<int> ParseSizes(const std::string& text) {
  std::vector<int> sizes;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (!item.empty()) sizes.push_back(std::stoi(item));
  }
  return sizes;
}

// Takes this harness's own options out of the command line; false on a value it cannot use.
bool TakeOptions(int& argc, char** argv) {
  Options& options = TheOptions();
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&](const char* name) -> std::optional<std::string> {
      const std::string prefix = std::string("--") + name + "=";
      if (arg.rfind(prefix, 0) != 0) return std::nullopt;
      return arg.substr(prefix.size());
    };
    try {
      const auto sizes = value("accounts");
      const auto window = value("idle_window");
      const auto period = value("check_period");
      const auto velmoraPeriod = value("velmora_check_period");
      const auto peer = value("peer");
      const auto measure = value("measure");
      const auto rounds = value("rounds");
      if (rounds) {
        options.rounds = std::stoi(*rounds);
        if (options.rounds < 1 || options.rounds > 100) return false;
      } else if (measure) {
        if (*measure != "cpu" && *measure != "instructions") return false;
        options.instructions = *measure == "instructions";
      } else if (sizes) {
        options.accounts = ParseSizes(*sizes);
      } else if (window) {
        options.idleWindow = std::chrono::seconds(std::stoi(*window));
      } else if (period) {
        options.checkPeriod = std::chrono::seconds(std::stoi(*period));
      } else if (velmoraPeriod) {
        options.velmoraCheckPeriod = std::chrono::seconds(std::stoi(*velmoraPeriod));
      } else if (peer) {
        if (*peer != "inadyn" && *peer != "none") return false;
        options.inadyn = *peer == "inadyn";
      } else {
        argv[kept++] = argv[i];
      }
    } catch (const std::exception&) {
      std::fprintf(stderr, "cannot use %s\n", arg.c_str());
      return false;
    }
  }
  argc = kept;
  return true;
}

// ---------------------------------------------------------------------------------------------
// The loopback Internet both programs talk to: the what-is-my-IP page and the update server, one
// loopback server (the provider server's plain side answers origin-form requests and, as the
// service's proxy, absolute-form ones). Update requests are counted per address.

constexpr char kVelmoraPage[] = "http://checkip.dyndns.org/";  // the web-page method's row 0, through the proxy
constexpr char kInadynPage[] = "/";
constexpr char kUpdatePath[] = "/nic/update?hostname=";
constexpr char kUser[] = "user";
constexpr char kPassword[] = "secret";

class LoopbackDdns {
 public:
  LoopbackDdns() {
    server_.SetHandler([this](const testing::ReceivedRequest& request) { return Answer(request); });
  }

  void SetAddress(const std::string& address) {
    std::lock_guard lock(mutex_);
    address_ = address;
  }
  // "127.0.0.1:<port>": the service's proxy, and the host of every URL.
  std::string Server() const { return server_.ProxySetting(); }

  // Waits until `count` updates carried `address`; false when they did not within `timeout`.
  bool WaitForUpdates(const std::string& address, size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return updates_[address] >= count; });
  }
  // How many times the what-is-my-IP page was asked for so far.
  size_t PageLooks() {
    std::lock_guard lock(mutex_);
    return pageLooks_;
  }
  // When the first update with `address` arrived.
  std::optional<Clock::time_point> FirstUpdate(const std::string& address) {
    std::lock_guard lock(mutex_);
    const auto found = firstUpdate_.find(address);
    if (found == firstUpdate_.end()) return std::nullopt;
    return found->second;
  }

 private:
  testing::ScriptedResponse Answer(const testing::ReceivedRequest& request) {
    std::string address;
    const bool page = request.target == kVelmoraPage || request.target == kInadynPage;
    {
      std::lock_guard lock(mutex_);
      address = address_;
      if (page) ++pageLooks_;
    }
    if (page) {
      return testing::ScriptedResponse::WithLength(
          200, "<html><body>Current IP Address: " + address + "</body></html>\r\n");
    }
    const size_t myip = request.target.find("myip=");
    if (request.target.find(kUpdatePath) == std::string::npos || myip == std::string::npos) {
      return testing::ScriptedResponse::WithLength(404, "not found");
    }
    const std::string published = request.target.substr(myip + 5);
    {
      std::lock_guard lock(mutex_);
      if (updates_[published]++ == 0) firstUpdate_[published] = Clock::now();
    }
    changed_.notify_all();
    return testing::ScriptedResponse::WithLength(200, "good " + published);
  }

  testing::ProviderServer server_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string address_;
  std::map<std::string, size_t> updates_;
  size_t pageLooks_ = 0;
  std::map<std::string, Clock::time_point> firstUpdate_;
};

std::string HostName(int i) { return "host" + std::to_string(i) + ".dyn.example.invalid"; }

// The addresses the page shows, one per round.
std::string RoundAddress(int round) { return "203.0.113." + std::to_string(10 + round); }

// How much slower a program runs under callgrind, for the waits.
constexpr int kCallgrindSlowdown = 50;

std::chrono::milliseconds Slowed(std::chrono::milliseconds wait) {
  return TheOptions().instructions ? wait * kCallgrindSlowdown : wait;
}

// Long enough for the slowest size on a busy machine.
std::chrono::milliseconds RoundTimeout(int accounts) { return Slowed(60s + std::chrono::milliseconds(20) * accounts); }

// ---------------------------------------------------------------------------------------------
// The work a process does between two moments: CPU time, or instructions under callgrind.

class Meter {
 public:
  Meter() {
    if (!TheOptions().instructions) return;
    folder_ = testing::MakeTempFolder("/tmp/callgrind-XXXXXX");
    prefix_ = {testing::FindProgram({"/usr/bin/valgrind"}), "--tool=callgrind", "--dump-instr=no",
               "--callgrind-out-file=" + folder_ + "/cg.%p"};
  }
  ~Meter() {
    if (!folder_.empty()) testing::RemoveTree(folder_);
  }
  Meter(const Meter&) = delete;
  Meter& operator=(const Meter&) = delete;

  // What to put before the program to measure it (nothing for CPU time).
  const std::vector<std::string>& ExecPrefix() const { return prefix_; }

  void Start(int pid) {
    if (TheOptions().instructions) {
      Dump(pid);  // counts from here
    } else {
      auto [group, first] = groups_.try_emplace(pid);
      if (first) {
        group->second = testing::ProcessCpuGroup::Make(pid);
        std::fprintf(stderr, "CPU time of %d: %s\n", pid,
                     group->second ? "its control group's (ended threads included)" : "its live threads' schedstat");
      }
      groupNs_ = group->second ? group->second->UsedNs() : std::nullopt;
      cpu_ = testing::ThreadCpuNs(pid);
    }
  }
  // ms of CPU time, or millions of instructions, since Start.
  double Stop(int pid) {
    if (TheOptions().instructions) return static_cast<double>(Dump(pid)) / 1e6;
    // The process's group counts the threads that ended since Start too; without one, only the
    // threads alive now count.
    const auto group = groups_.find(pid);
    if (groupNs_ && group != groups_.end() && group->second) {
      if (const auto now = group->second->UsedNs()) return static_cast<double>(*now - *groupNs_) / 1e6;
    }
    return static_cast<double>(testing::CpuNsBetween(cpu_, testing::ThreadCpuNs(pid))) / 1e6;
  }

 private:
  // Has callgrind write (and zero) its counts; the instructions counted since the last dump.
  uint64_t Dump(int pid) {
    const std::string file = folder_ + "/cg." + std::to_string(pid) + "." + std::to_string(++dumps_[pid]);
    testing::RunCommand({testing::FindProgram({"/usr/bin/callgrind_control"}), "-d", std::to_string(pid)});
    uint64_t total = 0;
    testing::WaitFor(
        [&] {
          const std::string text = persist::ReadTextFile(file).value_or("");
          const size_t at = text.find("\ntotals: ");
          if (at == std::string::npos) return false;
          total = std::stoull(text.substr(at + 9));
          return true;
        },
        60s);
    return total;
  }

  std::string folder_;
  std::vector<std::string> prefix_;
  std::map<int, int> dumps_;
  std::map<int, std::unique_ptr<testing::ProcessCpuGroup>> groups_;
  std::optional<uint64_t> groupNs_;
  testing::ThreadCpu cpu_;
};

// ---------------------------------------------------------------------------------------------
// What one program measured at one size.

struct Figures {
  double rssMb = 0;
  double idleMsPerMin = 0;
  double roundMs = 0;
  double roundConsoleMs = -1;
  double warmRoundMs = -1;
  double firstUpdateMs = -1;
  double warmFirstUpdateMs = -1;
  double idleThreads = -1;
  double stopMs = -1;
  double windowLooks = -1;  // looks at the page during the idle window
};

std::map<std::pair<std::string, int>, Figures>& Results() {
  static std::map<std::pair<std::string, int>, Figures> results;
  return results;
}

double ResidentMb(int pid) { return static_cast<double>(testing::ResidentKb(pid)) / 1024.0; }

double IdlePerMinute(Meter& meter, int pid, std::chrono::seconds window) {
  meter.Start(pid);
  std::this_thread::sleep_for(window);
  return meter.Stop(pid) * 60.0 / static_cast<double>(window.count());
}

void Report(benchmark::State& state, const std::string& program, int size, const Figures& figures) {
  state.counters["rss_MB"] = figures.rssMb;
  state.counters["idle_ms_per_min"] = figures.idleMsPerMin;
  state.counters["round_ms"] = figures.roundMs;
  if (figures.roundConsoleMs >= 0) state.counters["round_console_ms"] = figures.roundConsoleMs;
  if (figures.warmRoundMs >= 0) state.counters["warm_round_ms"] = figures.warmRoundMs;
  if (figures.firstUpdateMs >= 0) state.counters["first_update_ms"] = figures.firstUpdateMs;
  if (figures.warmFirstUpdateMs >= 0) state.counters["warm_first_update_ms"] = figures.warmFirstUpdateMs;
  if (figures.idleThreads >= 0) state.counters["idle_threads"] = figures.idleThreads;
  if (figures.stopMs >= 0) state.counters["stop_ms"] = figures.stopMs;
  if (figures.windowLooks >= 0) state.counters["window_looks"] = figures.windowLooks;
  Results()[{program, size}] = figures;
}

// ---------------------------------------------------------------------------------------------
// velmora: the Source and Update modules installed by velmora-setup, the web-page method and N
// Generic accounts of it.

bool InstallModules(const testing::TempMachineRoot& root) {
  const std::string modules = root.path() + "/modules";
  const std::string lists = root.path() + "/components";
  if (::mkdir(modules.c_str(), 0755) != 0 || ::mkdir(lists.c_str(), 0755) != 0) return false;
  for (const char* module : {"Source.so", "Update.so"}) {
    if (::symlink(testing::ModulePath(module).c_str(), (modules + "/" + module).c_str()) != 0) return false;
  }
  for (const std::string list : {SOURCE_COMPONENT_LIST, UPDATE_COMPONENT_LIST}) {
    const std::string name = list.substr(list.rfind('/') + 1);
    if (::symlink(list.c_str(), (lists + "/" + name).c_str()) != 0) return false;
  }
  return testing::RunCommand({testing::ProgramPath("velmora-setup"), "--modules", modules, "--components", lists})
             .exitCode == 0;
}

std::vector<uint8_t> GenericAccountSettings(const std::string& host, const std::string& server) {
  update::GenericSettings settings;
  settings.hosts = {host};
  settings.user = kUser;
  settings.password = kPassword;
  settings.url = "http://" + server + kUpdatePath + "###HOST###&myip=###IP###";
  settings.basic = true;
  settings.rules = {"good=OK"};
  plugins::SettingsWriter record;
  update::WriteGenericSettings(record, settings);
  return record.Take();
}

// Writes the lists and the proxy setting and starts the service; false when it did not come up.
bool StartVelmora(const testing::TempMachineRoot& root, testing::VelmoraUnderTest& velmora,
                  const LoopbackDdns& internet, int accounts) {
  if (!InstallModules(root)) return false;
  ServiceSettings folders;  // makes the data folders
  ListEncoder methods;
  methods.Append(IpDetectionMethod(Method(plugins::kSourceRemote, "Web page", {0, 0},
                                          static_cast<int32_t>(TheOptions().velmoraCheckPeriod.count()))));
  ListEncoder list;
  for (int i = 0; i < accounts; ++i) {
    list.Append(DdnsAccount(Account(plugins::kGeneric, plugins::kSourceRemote, HostName(i),
                                    GenericAccountSettings(HostName(i), internet.Server()))));
  }
  ConfData conf;
  conf.proxy = internet.Server();
  return persist::WriteFileAtomic(root.DataFolder() + "ipdet.dat", std::move(methods).Finish()) &&
         persist::WriteFileAtomic(root.DataFolder() + "ddns.dat", std::move(list).Finish()) &&
         persist::WriteFileAtomic(root.DataFolder() + "Conf.dat", EncodeConf(conf)) && velmora.Start();
}

std::optional<timespec> Modified(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_mtim;
}

struct Round {
  double cpuMs = -1;
  double firstUpdateMs = -1;
};

// The median of one figure over several rounds (the mean of the middle two for an even count).
template <typename Sample, typename Figure>
double Median(const std::vector<Sample>& samples, Figure figure) {
  std::vector<double> values;
  for (const Sample& sample : samples) values.push_back(std::invoke(figure, sample));
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A round started by a console's detection request; the console stays and receives every status,
// or leaves right after the request. Either way this thread waits for the updates in the same way
// (woken by each one, as in inadyn's rounds): how the benchmark's own threads sleep and wake
// changes where the scheduler runs the service's threads, and with it their CPU time, so the rounds
// set side by side differ only in the console. The staying console reads on a thread of its own,
// asleep until the statuses come, as a console's event loop is.
std::optional<Round> VelmoraRound(Meter& meter, testing::VelmoraUnderTest& velmora, LoopbackDdns& internet,
                                  int accounts, int round, bool stay) {
  testing::ConsoleClient console;
  if (!console.Connect(velmora.Port()) || !console.Login(velmora.Password(), Slowed(5s))) return std::nullopt;
  const std::string address = RoundAddress(round);
  internet.SetAddress(address);
  meter.Start(velmora.Pid());
  const auto asked = Clock::now();
  if (!console.Send(wire::MSG_IPDET_RUN, wire::U32Data(plugins::kSourceRemote))) return std::nullopt;
  bool received = true;
  std::thread reader;
  if (stay) {
    reader = std::thread([&] {
      for (int statuses = 0; received && statuses < accounts; ++statuses) {
        received = console.Expect(wire::MSG_KIND_DATA, wire::MSG_DDNS_STATUS, RoundTimeout(accounts)).has_value();
      }
    });
  } else {
    console.Close();
  }
  const bool updated = internet.WaitForUpdates(address, accounts, RoundTimeout(accounts));
  if (reader.joinable()) reader.join();
  if (!updated || !received) return std::nullopt;
  std::this_thread::sleep_for(Slowed(1s));
  Round figures;
  figures.cpuMs = meter.Stop(velmora.Pid());
  if (const auto first = internet.FirstUpdate(address))
    figures.firstUpdateMs = std::chrono::duration<double, std::milli>(*first - asked).count();
  std::fprintf(stderr, "velmora/%d round %d%s: %.3f, first update after %.3f ms\n", accounts, round,
               stay ? " with a console" : "", figures.cpuMs, figures.firstUpdateMs);
  return figures;
}

void BM_SideBySideVelmora(benchmark::State& state) {
  const int accounts = static_cast<int>(state.range(0));
  Figures figures;
  for (auto _ : state) {
    testing::TempMachineRoot root;
    LoopbackDdns internet;
    internet.SetAddress(RoundAddress(0));
    Meter meter;
    testing::VelmoraUnderTest velmora{root};
    velmora.SetExecPrefix(meter.ExecPrefix());
    velmora.SetStartLimit(Slowed(10s));
    if (!StartVelmora(root, velmora, internet, accounts)) {
      state.SkipWithError("velmora did not start");
      return;
    }
    const int pid = velmora.Pid();
    // An administrator's password login before the rounds: whatever it leaves resident counts.
    {
      testing::ConsoleClient console;
      if (!console.Connect(velmora.Port()) || !console.Login(velmora.Password(), Slowed(5s))) {
        state.SkipWithError("the console's login failed");
        return;
      }
    }
    // The first round: the first detection tick finds the page's address.
    const auto saved = Modified(root.DataFolder() + "ddns.dat");
    if (!internet.WaitForUpdates(RoundAddress(0), accounts, Slowed(40s) + RoundTimeout(accounts))) {
      state.SkipWithError("the first round did not update every account");
      return;
    }
    std::this_thread::sleep_for(Slowed(kSettle));
    figures.rssMb = ResidentMb(pid);
    // The idle window starts once the round's statuses are on disk.
    const std::string ddns = root.DataFolder() + "ddns.dat";
    testing::WaitFor(
        [&] {
          const auto now = Modified(ddns);
          return now && saved && (now->tv_sec != saved->tv_sec || now->tv_nsec != saved->tv_nsec);
        },
        Slowed(150s));
    std::this_thread::sleep_for(1s);
    figures.idleThreads = static_cast<double>(testing::ProcStatusValue(pid, "Threads"));
    const size_t looks = internet.PageLooks();
    figures.idleMsPerMin = IdlePerMinute(meter, pid, TheOptions().idleWindow);
    figures.windowLooks = static_cast<double>(internet.PageLooks() - looks);

    int round = 1;
    const auto afterIdle = VelmoraRound(meter, velmora, internet, accounts, round++, false);
    // --rounds rounds in a row, with or without a console; fewer when one fails.
    const auto roundsInARow = [&](bool stay) {
      std::vector<Round> done;
      while (afterIdle && static_cast<int>(done.size()) < TheOptions().rounds) {
        const auto next = VelmoraRound(meter, velmora, internet, accounts, round++, stay);
        if (!next) break;
        done.push_back(*next);
      }
      return done;
    };
    const std::vector<Round> withConsole = roundsInARow(true);
    const std::vector<Round> warm = roundsInARow(false);
    const auto stopping = std::chrono::steady_clock::now();
    velmora.Stop(Slowed(20s));
    figures.stopMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stopping).count();
    const size_t rounds = static_cast<size_t>(TheOptions().rounds);
    if (!afterIdle || withConsole.size() != rounds || warm.size() != rounds) {
      state.SkipWithError("a round did not update every account");
      return;
    }
    figures.roundMs = afterIdle->cpuMs;
    figures.firstUpdateMs = afterIdle->firstUpdateMs;
    figures.roundConsoleMs = Median(withConsole, &Round::cpuMs);
    figures.warmRoundMs = Median(warm, &Round::cpuMs);
    figures.warmFirstUpdateMs = Median(warm, &Round::firstUpdateMs);
  }
  Report(state, "velmora", accounts, figures);
}

// ---------------------------------------------------------------------------------------------
// inadyn: one custom provider with N host names.

// state.range(1): the names inadyn is given (the first ones of the N; fewer for one section).
void BM_SideBySideInadyn(benchmark::State& state) {
  const int accounts = static_cast<int>(state.range(0));
  const int names = static_cast<int>(state.range(1));
  const bool oneSection = names < accounts;
  Figures figures;
  for (auto _ : state) {
    LoopbackDdns internet;
    internet.SetAddress(RoundAddress(0));
    testing::InadynUnderTest::Setup setup;
    setup.server = internet.Server();
    setup.updatePath = std::string(kUpdatePath) + "%h&myip=%i";
    for (int i = 0; i < names; ++i) setup.hosts.push_back(HostName(i));
    setup.period = TheOptions().checkPeriod;
    setup.user = kUser;
    setup.password = kPassword;
    Meter meter;
    setup.execPrefix = meter.ExecPrefix();
    testing::InadynUnderTest inadyn;
    if (!inadyn.Start(setup)) {
      state.SkipWithError("inadyn did not start");
      return;
    }
    const int pid = inadyn.Pid();
    // Its first round: at its start it updates every name it has no cache file for.
    if (!internet.WaitForUpdates(RoundAddress(0), names, RoundTimeout(names))) {
      state.SkipWithError("inadyn's first round did not update every name");
      return;
    }
    std::this_thread::sleep_for(Slowed(kSettle));
    figures.rssMb = ResidentMb(pid);
    const size_t looks = internet.PageLooks();
    figures.idleMsPerMin = IdlePerMinute(meter, pid, TheOptions().idleWindow);
    figures.windowLooks = static_cast<double>(internet.PageLooks() - looks);

    std::vector<double> rounds;
    for (int round = 1; round <= TheOptions().rounds; ++round) {
      internet.SetAddress(RoundAddress(round));
      meter.Start(pid);
      if (!inadyn.CheckNow() || !internet.WaitForUpdates(RoundAddress(round), names, RoundTimeout(names))) {
        state.SkipWithError("inadyn's round did not update every name");
        return;
      }
      std::this_thread::sleep_for(Slowed(1s));
      rounds.push_back(meter.Stop(pid));
      std::fprintf(stderr, "inadyn/%d/%d round %d: %.3f\n", accounts, names, round, rounds.back());
    }
    figures.roundMs = Median(rounds, [](double ms) { return ms; });
    const auto stopping = std::chrono::steady_clock::now();
    inadyn.Stop();
    figures.stopMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stopping).count();
  }
  Report(state, oneSection ? "inadyn-one-section" : "inadyn", accounts, figures);
}

// ---------------------------------------------------------------------------------------------
// What the loopback exchanges of a round cost alone, as a reference for both programs: the page
// and one update per name, each a blocking connect, one request, the answer read to its end and
// a close, one after another on one thread of the benchmark, with the same requests velmora
// sends. A round of either program cannot cost less on this machine. As for velmora, the first
// round measured comes after the idle window, and the warm rounds a second apart follow it (the
// median of --rounds; not under callgrind).

// One exchange with the loopback server; false when it failed.
bool Exchange(uint16_t port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
                  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  char answer[4096];
  ssize_t got = 0;
  bool any = false;
  while (answered && (got = ::recv(fd, answer, sizeof answer, 0)) > 0) any = true;
  ::close(fd);
  return answered && any && got == 0;
}

double ThreadCpuMs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void BM_SideBySideExchanges(benchmark::State& state) {
  const int accounts = static_cast<int>(state.range(0));
  Figures figures;
  for (auto _ : state) {
    LoopbackDdns internet;
    const std::string server = internet.Server();
    const auto port = static_cast<uint16_t>(std::stoi(server.substr(server.rfind(':') + 1)));
    const std::string credentials = "Authorization: Basic " + http::BasicCredentials(kUser, kPassword, 256) + "\r\n";
    // One round's exchanges on this thread; its CPU time, or nothing when one failed.
    const auto exchangeRound = [&](int round) -> std::optional<double> {
      const std::string address = RoundAddress(round);
      internet.SetAddress(address);
      const double start = ThreadCpuMs();
      bool done = Exchange(port, "GET " + std::string(kVelmoraPage) + " HTTP/1.1\r\nHost: checkip.dyndns.org\r\n" +
                                     "Connection: close\r\n\r\n");
      for (int i = 0; done && i < accounts; ++i) {
        done = Exchange(port, "GET " + std::string(kUpdatePath) + HostName(i) + "&myip=" + address +
                                  " HTTP/1.1\r\nHost: " + server + "\r\n" + credentials + "Connection: close\r\n\r\n");
      }
      const double ms = ThreadCpuMs() - start;
      if (!done || !internet.WaitForUpdates(address, accounts, RoundTimeout(accounts))) return std::nullopt;
      std::fprintf(stderr, "exchanges/%d round %d: %.3f\n", accounts, round, ms);
      return ms;
    };
    // A first round, then the idle window, then the round after it: what the machine alone adds
    // to a round after a quiet stretch (cold caches, a virtual CPU that was let go).
    const auto first = exchangeRound(0);
    std::this_thread::sleep_for(TheOptions().idleWindow);
    const auto afterIdle = first ? exchangeRound(1) : std::nullopt;
    std::vector<double> rounds;
    for (int round = 2; afterIdle && round < 2 + TheOptions().rounds; ++round) {
      std::this_thread::sleep_for(1s);
      const auto warm = exchangeRound(round);
      if (!warm) break;
      rounds.push_back(*warm);
    }
    if (!afterIdle || rounds.size() != static_cast<size_t>(TheOptions().rounds)) {
      state.SkipWithError("an exchange failed");
      return;
    }
    figures.roundMs = *afterIdle;
    figures.warmRoundMs = Median(rounds, [](double ms) { return ms; });
  }
  state.counters["round_ms"] = figures.roundMs;
  state.counters["warm_round_ms"] = figures.warmRoundMs;
  Results()[{"exchanges", accounts}] = figures;
}

// The table of both programs, with velmora's figures as a share of inadyn's.
void PrintTable() {
  auto& results = Results();
  if (results.empty()) return;
  std::printf("\n%-28s", "figure (N accounts)");
  for (int size : TheOptions().accounts) std::printf(" | %26d", size);
  std::printf("\n");
  struct Row {
    const char* name;
    double Figures::*value;
  };
  const Row rows[] = {{"idle, a minute", &Figures::idleMsPerMin},
                      {"RSS after first round, MB", &Figures::rssMb},
                      {"round after idle", &Figures::roundMs},
                      {"round with console", &Figures::roundConsoleMs},
                      {"warm round", &Figures::warmRoundMs},
                      {"first update after idle, ms", &Figures::firstUpdateMs},
                      {"first update warm, ms", &Figures::warmFirstUpdateMs},
                      {"stop, ms (wall time)", &Figures::stopMs},
                      {"page looks in idle window", &Figures::windowLooks}};
  for (const Row& row : rows) {
    std::printf("%-28s", row.name);
    for (int size : TheOptions().accounts) {
      const auto mine = results.find({"velmora", size});
      const auto peer = results.find({"inadyn", size});
      char cell[64] = "-";
      if (mine != results.end() && mine->second.*row.value >= 0) {
        const double v = mine->second.*row.value;
        // A console round is set beside inadyn's only round.
        const double Figures::*peerValue = row.value == &Figures::roundConsoleMs ? &Figures::roundMs : row.value;
        const bool comparable = row.value != &Figures::warmRoundMs && row.value != &Figures::firstUpdateMs &&
                                row.value != &Figures::warmFirstUpdateMs;
        if (comparable && peer != results.end() && peer->second.*peerValue > 0) {
          std::snprintf(cell, sizeof cell, "%.2f / %.2f = %.2f", v, peer->second.*peerValue,
                        v / peer->second.*peerValue);
        } else {
          std::snprintf(cell, sizeof cell, "%.2f", v);
        }
      }
      std::printf(" | %26s", cell);
    }
    std::printf("\n");
  }
  // Equal looks: velmora beside inadyn's run with one section where its full run looked more
  // often, else beside its full run when that looked as often.
  std::printf("%-28s", "idle a minute, equal looks");
  for (int size : TheOptions().accounts) {
    const auto mine = results.find({"velmora", size});
    auto peer = results.find({"inadyn-one-section", size});
    if (peer == results.end()) peer = results.find({"inadyn", size});
    char cell[64] = "-";
    if (mine != results.end() && peer != results.end() && peer->second.windowLooks == mine->second.windowLooks &&
        peer->second.idleMsPerMin > 0) {
      std::snprintf(cell, sizeof cell, "%.2f / %.2f = %.2f", mine->second.idleMsPerMin, peer->second.idleMsPerMin,
                    mine->second.idleMsPerMin / peer->second.idleMsPerMin);
    }
    std::printf(" | %26s", cell);
  }
  std::printf("\n");
  const bool exchanges = std::any_of(results.begin(), results.end(),
                                     [](const auto& result) { return result.first.first == "exchanges"; });
  const Row exchangeRows[] = {{"exchanges alone after idle", &Figures::roundMs},
                              {"exchanges alone warm", &Figures::warmRoundMs}};
  for (const Row& row : exchangeRows) {
    if (!exchanges) break;
    std::printf("%-28s", row.name);
    for (int size : TheOptions().accounts) {
      const auto found = results.find({"exchanges", size});
      char cell[32] = "-";
      if (found != results.end()) std::snprintf(cell, sizeof cell, "%.2f", found->second.*row.value);
      std::printf(" | %26s", cell);
    }
    std::printf("\n");
  }
  std::printf("(velmora / inadyn = ratio; the console round is set beside inadyn's round; work in %s)\n",
              TheOptions().instructions ? "millions of instructions" : "ms of CPU time");
}

void RegisterSideBySide() {
  for (int size : TheOptions().accounts) {
    benchmark::RegisterBenchmark("SideBySide/velmora", BM_SideBySideVelmora)
        ->Arg(size)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  }
  if (!TheOptions().instructions) {
    for (int size : TheOptions().accounts) {
      benchmark::RegisterBenchmark("SideBySide/exchanges", BM_SideBySideExchanges)
          ->Arg(size)
          ->Iterations(1)
          ->Unit(benchmark::kSecond);
    }
  }
  if (!TheOptions().inadyn) return;
  if (!testing::InadynUnderTest::Installed()) {
    std::fprintf(stderr, "inadyn is not installed: its column is left out\n");
    return;
  }
  for (int size : TheOptions().accounts) {
    benchmark::RegisterBenchmark("SideBySide/inadyn", BM_SideBySideInadyn)
        ->Args({size, size})
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  }
  // One section of inadyn's 50 names a section: as many looks as velmora's.
  constexpr int kNamesPerSection = 50;
  for (int size : TheOptions().accounts) {
    if (size <= kNamesPerSection) continue;
    benchmark::RegisterBenchmark("SideBySide/inadyn-one-section", BM_SideBySideInadyn)
        ->Args({size, kNamesPerSection})
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  }
}

// ---------------------------------------------------------------------------------------------
// velmora alone with the test plug-ins.

// Starts velmora under `root` with `accounts` accounts of the test update plug-in and, with
// `method`, the test address source as their detection method; false when it did not come up.
bool StartWithAccounts(const testing::TempMachineRoot& root, testing::VelmoraUnderTest& velmora, int accounts,
                       bool method) {
  if (!velmora.Start() || velmora.Stop() != 0) return false;  // makes the folders and Conf.dat
  ListEncoder encoder;
  for (int i = 0; i < accounts; ++i) {
    encoder.Append(DdnsAccount(Account(1, 1, HostName(i), testing::UpdateSettings(2, "good"))));
  }
  persist::WriteFileAtomic(root.DataFolder() + "ddns.dat", std::move(encoder).Finish());
  if (method) {
    ListEncoder methods;
    methods.Append(IpDetectionMethod(Method(1, "source", testing::SourceSettings("192.0.2.7"), 86400)));
    persist::WriteFileAtomic(root.DataFolder() + "ipdet.dat", std::move(methods).Finish());
  }
  return velmora.Launch();
}

struct ProcessFigures {
  double rssKb = 0;
  double threads = 0;
  void Add(int pid) {
    rssKb += static_cast<double>(testing::ProcStatusValue(pid, "VmRSS"));
    threads += static_cast<double>(testing::ProcStatusValue(pid, "Threads"));
  }
  void Report(benchmark::State& state) const {
    state.counters["rss_kB"] = benchmark::Counter(rssKb, benchmark::Counter::kAvgIterations);
    state.counters["threads"] = benchmark::Counter(threads, benchmark::Counter::kAvgIterations);
  }
};

void BM_IdleServiceRss(benchmark::State& state) {
  const int accounts = static_cast<int>(state.range(0));
  ProcessFigures figures;
  for (auto _ : state) {
    testing::TempMachineRoot root;
    testing::InstallTestPlugins();
    testing::VelmoraUnderTest velmora{root};
    if (!StartWithAccounts(root, velmora, accounts, false)) {
      state.SkipWithError("velmora did not start");
      return;
    }
    std::this_thread::sleep_for(kSettle);
    figures.Add(velmora.Pid());
    // The accounts were loaded: the console is sent one record for each.
    testing::ConsoleClient console;
    int listed = 0;
    if (console.Connect(velmora.Port()) && console.Login(velmora.Password()) && console.Send(wire::MSG_DDNS_LIST)) {
      while (console.Expect(wire::MSG_KIND_DATA, wire::MSG_DDNS_ADD, std::chrono::seconds(1))) ++listed;
    }
    velmora.Stop();
    if (listed != accounts) {
      state.SkipWithError("the service did not load its accounts");
      return;
    }
  }
  figures.Report(state);
}

// The same service after one round: a console asks for a detection, the new address updates
// every account, the console sees each status and leaves; then the service idles again.
void BM_RssAfterAnUpdateRound(benchmark::State& state) {
  const int accounts = static_cast<int>(state.range(0));
  ProcessFigures figures;
  for (auto _ : state) {
    testing::TempMachineRoot root;
    testing::InstallTestPlugins();
    testing::VelmoraUnderTest velmora{root};
    if (!StartWithAccounts(root, velmora, accounts, true)) {
      state.SkipWithError("velmora did not start");
      return;
    }
    int statuses = 0;
    {
      testing::ConsoleClient console;
      if (console.Connect(velmora.Port()) && console.Login(velmora.Password()) &&
          console.Send(wire::MSG_IPDET_RUN, wire::U32Data(1))) {
        while (statuses < accounts &&
               console.Expect(wire::MSG_KIND_DATA, wire::MSG_DDNS_STATUS, std::chrono::seconds(10)))
          ++statuses;
      }
    }
    std::this_thread::sleep_for(kSettle);
    figures.Add(velmora.Pid());
    velmora.Stop();
    if (statuses != accounts) {
      state.SkipWithError("the round did not update every account");
      return;
    }
  }
  figures.Report(state);
}

BENCHMARK(BM_IdleServiceRss)->Arg(0)->Arg(1000)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_RssAfterAnUpdateRound)->Arg(1000)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  if (!TakeOptions(argc, argv)) return 2;
  RegisterSideBySide();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTable();
  return 0;
}
