#pragma once
// "Proxy information": the server address and port of the service's proxy, taken as typed.

#include <QDialog>
#include <QString>

class QLineEdit;

namespace velmora::tessaly {

class ProxyDialog : public QDialog {
 public:
  explicit ProxyDialog(QWidget* parent = nullptr);
  QString Host() const { return host_; }
  QString Port() const { return port_; }
  // host:port when both were given, else empty.
  QString ProxyText() const;

 private:
  QLineEdit* hostEdit_;
  QLineEdit* portEdit_;
  QString host_;
  QString port_;
};

}  // namespace velmora::tessaly
