#pragma once
// The two "Configuration" dialogs of the generic GnuDIP view: the server and port of a GnuDIP
// server reached over TCP, and the update URL of one reached over HTTP. Each shows the values it
// is given; "OK" (id 1) takes the edits' texts, "Cancel" (id 2) leaves the values as they were.

#include <cstdint>
#include <string>

#include <QDialog>

class QLineEdit;

namespace velmora::brantix {

class GnuDipServerDialog final : public QDialog {
 public:
  GnuDipServerDialog(const std::string& server, int32_t port, QWidget* parent);

  // After "OK": the whole server text, and the port read as a signed decimal number.
  const std::string& Server() const { return server_; }
  int32_t Port() const { return port_; }

  void accept() override;

 private:
  std::string server_;
  int32_t port_;
  QLineEdit* serverEdit_;
  QLineEdit* portEdit_;
};

class GnuDipUrlDialog final : public QDialog {
 public:
  GnuDipUrlDialog(const std::string& url, QWidget* parent);

  // After "OK": the whole URL text.
  const std::string& Url() const { return url_; }

  void accept() override;

 private:
  std::string url_;
  QLineEdit* urlEdit_;
};

}  // namespace velmora::brantix
