#pragma once
// The view of the local-interface address source: the interfaces to read (chosen from the
// service machine's interface list, which the view asks its host for), the way the address is
// found (first address, first address matching a filter, or a fixed address with its mask) and
// whether a missing fixed address is added to the interface.

#include <string_view>

#include "platform/com/guid.h"
#include "plugins/source/settings/local_settings.h"
#include "plugins/view_common/plugin_view.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;

namespace velmora::view_common {
class IpAddressEdit;
}

namespace velmora::source {

class LocalView final : public view_common::PluginView {
 public:
  LocalView();

 protected:
  QWidget* CreateFace() override;
  bool DataFromFace(plugins::Variant& out) override;
  void DataToFace(std::span<const uint8_t> record) override;
  void HostAttached() override;
  void InterfaceListArrived(std::string_view text) override;
  bool FaceComplete() override;

 private:
  // Shows the kept settings in the controls.
  void ApplySettings();
  // Selects the entries whose MAC texts are the kept ones.
  void SelectKeptInterfaces();
  // "Add if missing" only for interfaces that have a physical address.
  void UpdateAddIfMissing();

  LocalSettings settings_;
  QComboBox* primary_ = nullptr;
  QCheckBox* useSecondary_ = nullptr;
  QComboBox* secondary_ = nullptr;
  QButtonGroup* mode_ = nullptr;
  view_common::IpAddressEdit* address_ = nullptr;
  view_common::IpAddressEdit* mask_ = nullptr;
  QCheckBox* addIfMissing_ = nullptr;
  QLineEdit* filter_ = nullptr;
};

com::HRESULT CreateLocalView(const com::Guid& iid, void** out);

}  // namespace velmora::source
