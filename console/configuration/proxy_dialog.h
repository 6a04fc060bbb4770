#pragma once
// "Proxy information": the server address and port of the service's proxy, opening with the proxy
// in use; both blank is no proxy.

#include <QString>

#include "console/widgets/form_dialog.h"

namespace velmora::tessaly {

class ProxyDialog : public HostPortDialog {
 public:
  // `proxy`: the proxy in use as host, colon and port, or empty.
  explicit ProxyDialog(const QString& proxy = {}, QWidget* parent = nullptr);
  // host:port when both were given, else empty.
  QString ProxyText() const;
};

}  // namespace velmora::tessaly
