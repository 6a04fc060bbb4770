#pragma once
// The view of the script notifier: the script (edited in ScriptEditorDialog, the face showing
// only whether there is one) and the bindings of events to the names of its procedures.

#include <memory>
#include <string>
#include <vector>

#include "platform/com/guid.h"
#include "plugins/notification/settings/vbs_settings.h"
#include "plugins/notification/view/event_bindings.h"
#include "plugins/view_common/plugin_view.h"

class QLabel;
class QLineEdit;

namespace velmora::notification {

class VbsView final : public view_common::PluginView {
 public:
  VbsView();

 protected:
  QWidget* CreateFace() override;
  bool DataFromFace(plugins::Variant& out) override;
  void DataToFace(std::span<const uint8_t> record) override;

 private:
  void Append(ScriptEntry entry);
  void SetScript(std::string script);
  void EditScript();

  std::string script_;
  std::vector<ScriptEntry> entries_;  // one per list row, in list order
  std::unique_ptr<EventBindings> bindings_;
  QLabel* status_ = nullptr;
  QLineEdit* entryPoint_ = nullptr;
};

com::HRESULT CreateVbsView(const com::Guid& iid, void** out);

}  // namespace velmora::notification
