#include "testsupport/snmpd/snmpd_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "testsupport/free_port.h"
#include "testsupport/netns/network_namespace.h"
#include "testsupport/temp_root.h"

namespace velmora::testing {

namespace {

// A file that cannot be opened gives an empty string, which the readiness check treats as not
// ready yet.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string SnmpdProgram() {
  return FindProgram({"/usr/sbin/snmpd", "/sbin/snmpd"});
}

SnmpdServer::~SnmpdServer() { Stop(); }

bool SnmpdServer::Start(const std::string& community, NetworkNamespace* ns) {
  if (SnmpdProgram().empty()) {
    error_ = "snmpd is not installed";
    return false;
  }
  return StartChoosingPortAgain([&] { return StartOnce(community, ns); }, [&] { Stop(); });
}

bool SnmpdServer::StartOnce(const std::string& community, NetworkNamespace* ns) {
  folder_ = MakeTempFolder("/tmp/velmora-snmpd-XXXXXX");
  if (folder_.empty()) {
    error_ = "cannot make a temporary folder";
    return false;
  }
  port_ = 0;
  if (ns != nullptr) {
    // The port is probed inside the namespace because that is where snmpd will bind it.
    ns->Run([&] { port_ = FreeUdpPort(); });
  } else {
    port_ = FreeUdpPort();
  }
  if (port_ == 0) {
    error_ = "no free UDP port";
    return false;
  }
  const std::string config = folder_ + "/snmpd.conf";
  const std::string log = folder_ + "/snmpd.log";
  {
    std::ofstream out(config);
    out << "agentaddress udp:127.0.0.1:" << port_ << "\n"
        << "rocommunity " << community << " 127.0.0.1\n";
  }
  std::vector<std::string> argv = ns != nullptr ? ns->ExecPrefix() : std::vector<std::string>{};
  // -f: stay in the foreground (our child), -C: no system configuration, -Lf: log to our file.
  for (const std::string& arg : {SnmpdProgram(), std::string("-f"), std::string("-C"), std::string("-c"), config,
                                 std::string("-Lf"), log})
    argv.push_back(arg);
  // SNMP_PERSISTENT_DIR keeps snmpd's persistent state in the test folder, which Stop removes.
  if (!process_.Start(argv, {"SNMP_PERSISTENT_DIR=" + folder_, "MIBS="}, folder_ + "/output.log")) {
    error_ = "cannot start snmpd";
    return false;
  }
  // Ready once the log holds the version banner; waits up to 10 seconds.
  const auto startUp = process_.WaitUntilReady(
      [&] { return ReadAll(log).find("NET-SNMP version") != std::string::npos; }, std::chrono::seconds(10));
  if (startUp == BackgroundProcess::StartUp::kReady) return true;
  // The text tells an exited process from a timeout and adds both snmpd's log and its captured
  // output.
  error_ = std::string(startUp == BackgroundProcess::StartUp::kEnded ? "snmpd stopped at start-up"
                                                                      : "snmpd did not start in time") +
           "; its log:\n" + ReadAll(log) + ReadAll(folder_ + "/output.log");
  return false;
}

void SnmpdServer::Stop() {
  process_.Terminate();
  // folder_ is cleared so that a second Stop, such as the destructor's after an explicit one,
  // removes nothing again.
  if (!folder_.empty()) RemoveTree(folder_);
  folder_.clear();
}

}  // namespace velmora::testing
