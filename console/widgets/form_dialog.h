#pragma once
// What the console's small form dialogs share: labelled edits named by their ids, and the dialog
// of a host and a port taken as typed (the Setup page's new connection, the service proxy).

#include <QDialog>
#include <QString>
#include <initializer_list>

class QFormLayout;
class QLineEdit;
class QDialogButtonBox;
class QVBoxLayout;

namespace velmora::tessaly {

QLineEdit* AddFormEdit(QFormLayout& form, const QString& label, const char* id, bool password = false);
// The tab order of a page or dialog: each widget right after the one before it.
void SetTabChain(std::initializer_list<QWidget*> widgets);
// OK and Cancel at the bottom of the layout; Cancel rejects, OK is the caller's.
QDialogButtonBox* AddOkCancel(QDialog& dialog, QVBoxLayout& layout);

// Edits 1002 (host) and 1010 (port), opening with `host` and `port`; OK keeps both texts as typed
// and closes when the port is one from 1 to 65535 (or, where `blankMeaning` says what both left
// blank mean, when both are blank), and otherwise names the port's field and stays open; Cancel
// leaves them empty.
class HostPortDialog : public QDialog {
 public:
  HostPortDialog(const QString& title, const QString& hostLabel, const QString& portLabel, QWidget* parent,
                 const QString& host = {}, const QString& port = {}, const QString& blankMeaning = {});
  QString Host() const { return host_; }
  QString Port() const { return port_; }

 private:
  void OnOk();

  QString portLabel_;
  bool blankAllowed_;
  QLineEdit* hostEdit_;
  QLineEdit* portEdit_;
  QString host_;
  QString port_;
};

}  // namespace velmora::tessaly
