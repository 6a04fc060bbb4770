#pragma once
// The view of the command notifier: entries that bind an event to a program, its command line
// and the account it runs under (chosen in ImpersonateUserDialog; the next added entry takes it).

#include <memory>
#include <vector>

#include "platform/com/guid.h"
#include "plugins/notification/settings/cmd_settings.h"
#include "plugins/notification/view/event_bindings.h"
#include "plugins/notification/view/impersonate_user_dialog.h"
#include "plugins/view_common/plugin_view.h"

class QComboBox;
class QLineEdit;

namespace velmora::notification {

// The programs the application combo offers besides those of the entries.
inline constexpr const char* kOfferedApplications[] = {"/bin/sh", "/usr/bin/editor"};

class CmdView final : public view_common::PluginView {
 public:
  CmdView();

 protected:
  QWidget* CreateFace() override;
  bool DataFromFace(plugins::Variant& out) override;
  void DataToFace(std::span<const uint8_t> record) override;

 private:
  void Append(CmdEntry entry);
  void Add(int32_t event);
  void RowClicked(int row);
  void SetAccount(RunAsAccount account);
  void ChooseAccount();

  std::vector<CmdEntry> entries_;  // one per list row, in list order
  RunAsAccount account_;           // the account the next added entry takes
  std::unique_ptr<EventBindings> bindings_;
  QComboBox* application_ = nullptr;
  QLineEdit* commandLine_ = nullptr;
  QLineEdit* runUnder_ = nullptr;
};

com::HRESULT CreateCmdView(const com::Guid& iid, void** out);

}  // namespace velmora::notification
