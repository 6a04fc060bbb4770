#pragma once
// The view of the generic GnuDIP provider: user, domain and password, the request (update with
// this address, set offline, update with the address the server sees), and the way to the server
// (TCP with a server and port, or HTTP with an update URL), each set in its own dialog.

#include <cstdint>
#include <string>

#include "plugins/view_common/plugin_view.h"

class QButtonGroup;
class QLabel;
class QLineEdit;

namespace velmora::brantix {

class GenGnuDipView final : public view_common::PluginView {
 public:
  GenGnuDipView();

 protected:
  QWidget* CreateFace() override;
  bool DataFromFace(plugins::Variant& out) override;
  void DataToFace(std::span<const uint8_t> record) override;

 private:
  void ConfigureServer();
  void ConfigureUrl();
  void ShowServerAndUrl();

  std::string server_;
  uint16_t port_ = 0;
  std::string url_;
  QLineEdit* user_ = nullptr;
  QLineEdit* domain_ = nullptr;
  QLineEdit* password_ = nullptr;
  QButtonGroup* mode_ = nullptr;
  QButtonGroup* connection_ = nullptr;
  QLabel* serverLine_ = nullptr;
  QLabel* urlLine_ = nullptr;
};

}  // namespace velmora::brantix
