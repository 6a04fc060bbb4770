#pragma once
// "Proxy information": the server address and port of the service's proxy, taken as typed.

#include <QString>

#include "console/widgets/form_dialog.h"

namespace velmora::tessaly {

class ProxyDialog : public HostPortDialog {
 public:
  explicit ProxyDialog(QWidget* parent = nullptr);
  // host:port when both were given, else empty.
  QString ProxyText() const;
};

}  // namespace velmora::tessaly
