#pragma once
// CMDObj: the command notifier (plug-in id 2). Each entry binds an event code to a program and
// its command line, optionally run as another user. An event starts the programs of its entries
// in list order, without a shell and without waiting for them: each in a process group of its
// own, with standard input, output and error on /dev/null and no other descriptor of the service,
// reaped when it ends.
//
// With a user, PAM checks the user's password and account first; the program then runs with the
// user's groups, group and user id, in the user's home with a clean environment. A domain means
// nothing here: one other than empty or "." fails the logon.

#include <vector>

#include "platform/process/launcher.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/notification/notification_classes.h"
#include "plugins/notification/settings/cmd_settings.h"
#include "plugins/notification/worker/notifier_worker.h"

namespace velmora::notification {

// The arguments an entry starts: the application followed by the command line's arguments, or the
// command line's arguments alone when there is no application. No shell takes part: quotes group,
// and nothing else in the text has a meaning.
std::vector<std::string> EntryArguments(const CmdEntry& entry);

class CMDObj final : public NotifierWorker<ICMDObj, plugins::kNotifierCommand, ErrorReading::Clears> {
 public:
  explicit CMDObj(process::Launcher& launcher = process::SystemLauncher());

  // Forgets the error text and the entries.
  HRESULT InitData() override;
  // Appends the record's entries to the list.
  HRESULT SetData(const com::Variant& varValue) override;
  // Starts the programs of the entries bound to the event; E_FAIL when one could not be started
  // (a line for it in the error text), S_OK otherwise, also when none is bound.
  HRESULT DoEntryPoint(const BSTR& bstrData, const BSTR& bstrHost, int16_t notifEvent) override;

  const std::vector<CmdEntry>& entries() const { return entries_; }

 private:
  bool Run(CmdEntry& entry);

  process::Launcher& launcher_;
  std::vector<CmdEntry> entries_;
};

HRESULT CreateCMDObj(const com::Guid& iid, void** out);

}  // namespace velmora::notification
