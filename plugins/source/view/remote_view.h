#pragma once
// The view of the web-page address source: the administrator picks one of the what-is-my-IP
// pages. Its record is the page's row id, handed out as a plain 16-bit value.

#include "platform/com/guid.h"
#include "plugins/view_common/plugin_view.h"

class QLabel;
class QListWidget;

namespace velmora::source {

class RemoteView final : public view_common::PluginView {
 public:
  RemoteView();

 protected:
  QWidget* CreateFace() override;
  // The chosen row id as a 16-bit value; false while no page is chosen.
  bool DataFromFace(plugins::Variant& out) override;
  void DataToFace(std::span<const uint8_t> record) override;

 private:
  void PageChosen(int row);

  int16_t rowId_ = -1;
  QListWidget* pages_ = nullptr;
  QLabel* chosen_ = nullptr;
};

com::HRESULT CreateRemoteView(const com::Guid& iid, void** out);

}  // namespace velmora::source
