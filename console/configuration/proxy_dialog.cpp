#include "console/configuration/proxy_dialog.h"

namespace velmora::tessaly {

ProxyDialog::ProxyDialog(QWidget* parent) : HostPortDialog("Proxy information", "Server address:", "Port number:", parent) {
  setObjectName("ProxyDialog");
}

QString ProxyDialog::ProxyText() const { return !Host().isEmpty() && !Port().isEmpty() ? Host() + ":" + Port() : QString(); }

}  // namespace velmora::tessaly
