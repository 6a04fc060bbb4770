#pragma once
// The Generic provider's view: hosts, user and password on the face; the update URL (shown
// beside "Configure..."), the Basic flag, the token line and the reply rules through the
// "Generic Configuration" dialog.

#include <memory>
#include <string>
#include <vector>

#include "plugins/view_common/host_list.h"
#include "plugins/view_common/plugin_view.h"

class QLineEdit;

namespace velmora::update {

class GenericView final : public view_common::PluginView {
 public:
  GenericView();
  ~GenericView() override;

 protected:
  QWidget* CreateFace() override;
  bool DataFromFace(plugins::Variant& out) override;
  void DataToFace(std::span<const uint8_t> record) override;

 private:
  void Configure();
  void ShowUrl(const std::string& url);

  std::unique_ptr<view_common::HostList> hosts_;
  QLineEdit* user_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLineEdit* url_ = nullptr;
  bool basic_ = false;
  std::string token_;
  std::vector<std::string> rules_;
};

}  // namespace velmora::update
