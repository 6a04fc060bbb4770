#include "console/configuration/proxy_dialog.h"

namespace velmora::tessaly {

namespace {

// The host before the last colon, the port after it; a text without a colon is a host.
QString HostOf(const QString& proxy) {
  const qsizetype colon = proxy.lastIndexOf(':');
  return colon < 0 ? proxy : proxy.left(colon);
}
QString PortOf(const QString& proxy) {
  const qsizetype colon = proxy.lastIndexOf(':');
  return colon < 0 ? QString() : proxy.mid(colon + 1);
}

}  // namespace

ProxyDialog::ProxyDialog(const QString& proxy, QWidget* parent)
    : HostPortDialog("Proxy information", "Server address:", "Port number:", parent, HostOf(proxy), PortOf(proxy),
                     "Both left empty: no proxy.") {
  setObjectName("ProxyDialog");
}

QString ProxyDialog::ProxyText() const { return !Host().isEmpty() && !Port().isEmpty() ? Host() + ":" + Port() : QString(); }

}  // namespace velmora::tessaly
