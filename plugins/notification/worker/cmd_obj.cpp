/*
 * Runs external programs when notification events occur. SetData appends the entries of every
 * settings record it is given, until InitData clears them together with the error text.
 * DoEntryPoint runs each entry bound to the given event in a new process group, with its standard
 * streams on /dev/null and, when a user is named, under a logon obtained from the launcher. Each
 * failure adds a line to error_ and makes the call return E_FAIL, while the later entries still
 * run.
 */
#include "plugins/notification/worker/cmd_obj.h"

namespace velmora::notification {

namespace {

process::StartOptions DetachedStart() {
  process::StartOptions options;
  options.newProcessGroup = true;
  options.outputFile = "/dev/null";  // standard input, output and error
  return options;
}

// An empty domain or "." means the local machine; any other domain gets no logon, so Run reports a
// logon failure for it.
bool IsLocalDomain(const std::string& domain) { return domain.empty() || domain == "."; }

}  // namespace

// The application comes first, followed by the split command line; with no application, as in {"",
// "/bin/true"}, the first word of the command line names the program.
std::vector<std::string> EntryArguments(const CmdEntry& entry) {
  std::vector<std::string> args;
  if (!entry.application.empty()) args.push_back(entry.application);
  for (std::string& arg : process::SplitCommandLine(entry.commandLine)) args.push_back(std::move(arg));
  return args;
}

CMDObj::CMDObj(process::Launcher& launcher) : launcher_(launcher) {}

HRESULT CMDObj::InitData() {
  error_.clear();
  entries_.clear();
  return com::S_OK;
}

HRESULT CMDObj::SetData(const com::Variant& varValue) {
  return com::ComTry([&] {
    WithSettingsRecord(varValue, [&](std::span<const uint8_t> record) {
      for (CmdEntry& entry : ReadCmdSettings(record)) entries_.push_back(std::move(entry));
    });
    return com::S_OK;
  });
}

bool CMDObj::Run(CmdEntry& entry) {
  // The stored command line keeps a blank in front when there is an application, as the program
  // name's place; it gives no argument of its own.
  if (!entry.application.empty() && !entry.commandLine.empty() && entry.commandLine.front() != ' ') {
    // For example, application "/usr/local/bin/notify" with command line "--quiet" is stored as "
    // --quiet".
    entry.commandLine.insert(0, 1, ' ');
  }
  process::StartOptions options = DetachedStart();
  if (!entry.user.empty()) {
    process::LogonResult logon;
    if (IsLocalDomain(entry.domain)) logon = launcher_.Logon(entry.user, entry.password);
    if (!logon.user) {
      error_ += "Couldn't log on as: " + entry.domain + "/" + entry.user + "\n";
      return false;
    }
    options.runAs = std::move(logon.user);
  }
  if (!launcher_.Start(EntryArguments(entry), options).started) {
    error_ += "Failed to run: " + entry.application + " " + entry.commandLine + "\n";
    return false;
  }
  return true;
}

HRESULT CMDObj::DoEntryPoint(const BSTR&, const BSTR&, int16_t notifEvent) {
  return com::ComTry([&] {
    bool allStarted = true;
    for (CmdEntry& entry : entries_) {
      // Run is called before allStarted is tested, so every bound entry still runs after an
      // earlier one has failed.
      if (entry.event == notifEvent) allStarted = Run(entry) && allStarted;
    }
    return allStarted ? com::S_OK : com::E_FAIL;
  });
}

HRESULT CreateCMDObj(const com::Guid& iid, void** out) { return com::CreateComObject<CMDObj>(iid, out); }

}  // namespace velmora::notification
