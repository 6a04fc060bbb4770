#include "console/sheet/console_sheet.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <array>

#include "console/sheet/answer_routing.h"
#include "console/sheet/service_connection.h"
#include "console/sheet/version_dialog.h"
#include "console/widgets/message_box.h"
#include "console/widgets/modal_dialog.h"
#include "protocol/wire/message_codes.h"

namespace velmora::tessaly {

namespace {

using namespace link;

constexpr std::array<uint16_t, 25> kPostLoginCodes = {
    MSG_GET_OS_VERSION,    MSG_IPDET_LIST,       MSG_DDNS_LIST,
    MSG_GET_LAST_IPS,      MSG_ICMP_LIST,        MSG_HTTP_LIST,
    MSG_FTP_LIST,          MSG_POP3_LIST,        MSG_IMAP_LIST,
    MSG_SMTP_LIST,         MSG_GET_VERSION_CHECK_DAYS, MSG_GET_LOG_LIMIT,
    MSG_TRIM_LOG,          MSG_GET_PROXY,        MSG_FORCED_UPDATE_DAYS,
    MSG_GET_RETRY_LIMIT,   MSG_NOTIF_LIST,       MSG_EVENT_MASK,
    MSG_GET_VERSION,       MSG_GET_HA_MODE,      MSG_GET_ACTIVE,
    MSG_GET_ACTIVE_LINK,   MSG_GET_STANDBY,      MSG_GET_STANDBY_LISTEN,
    MSG_GET_IFLIST};

// The maker's web address, named in the newer-version box.
constexpr const char* kMakerWebAddress = "https://www.orrwick.example/";

}  // namespace

std::span<const uint16_t> PostLoginCodes() { return kPostLoginCodes; }

ConsoleSheet::ConsoleSheet(QWidget* parent)
    : QDialog(parent), tabs_(new QTabWidget(this)), connection_(new ServiceConnection(this)) {
  setWindowTitle("Velmora View");
  setObjectName("ConsoleSheet");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  versionButton_ = buttons->addButton("Version...", QDialogButtonBox::HelpRole);
  versionButton_->setObjectName("Version");
  layout->addWidget(buttons);
  // OK and Cancel both just close: settings reach the service only through the pages' buttons.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(versionButton_, &QPushButton::clicked, this, &ConsoleSheet::ShowVersionDialog);

  RegisterPage(kVersionKeeper, &versionInfo_);
  connect(connection_, &ServiceConnection::ConnectFinished, this, &ConsoleSheet::ConnectFinished);
  connect(connection_, &ServiceConnection::MessageReceived, this, &ConsoleSheet::HandleServiceMessage);
  connect(connection_, &ServiceConnection::Ended, this, &ConsoleSheet::CloseAndClearPages);
  connect(connection_, &ServiceConnection::Writable, this, [this] {
    if (!queue_.empty()) SendRecord(nullptr, true);
  });
  resize(560, 520);
}

ConsoleSheet::~ConsoleSheet() {
  // Pages still talk to the sheet while they go (the Setup page saves and disconnects): they go
  // first, while the connection exists, and nobody is told of the closing connection any more.
  closing_ = true;
  connection_->Close();
  while (tabs_->count() > 0) delete tabs_->widget(0);
}

void ConsoleSheet::AddPage(QWidget* page, const QString& title) { tabs_->addTab(page, title); }

void ConsoleSheet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  tabs_->setCurrentIndex(0);
  // Every page exists now; the Setup page connects when it hears so.
  QTimer::singleShot(0, this, [this] {
    for (const PageRegistry::Entry& entry : registry_.Entries()) entry.page->OnPagesReady();
  });
}

int ConsoleSheet::SendRecord(const link::ProtocolMessage* message, bool continuation) {
  if (!connection_->IsOpen()) {
    if (!continuation) {
      ShowMessageBox({QApplication::activeWindow(), "Please connect to Velmora Service!", "Information",
                      BoxIcon::kInformation, BoxButtons::kOk});
    }
    return -1;
  }
  if (message) queue_.push_back(*message);
  for (int attempt = 0; attempt < kSendsPerTurn && !queue_.empty(); ++attempt) {
    if (!SendFront()) return 0;  // the connection's Writable signal goes on
  }
  if (!queue_.empty() && !continuationPosted_) {
    continuationPosted_ = true;
    QTimer::singleShot(0, this, [this] {
      continuationPosted_ = false;
      if (!queue_.empty()) SendRecord(nullptr, true);
    });
  }
  return 0;
}

bool ConsoleSheet::SendFront() {
  if (!connection_->CheckWritable()) return false;
  // A failed send ends the connection, which the connection reports; the message is gone.
  connection_->Send(queue_.front());
  queue_.pop_front();
  return true;
}

void ConsoleSheet::ForwardToPage(uint32_t id, QObject* context,
                                 std::function<void(uint32_t id, const PageEntry&)> receiver) {
  QTimer::singleShot(0, context, [this, id, receiver = std::move(receiver)] {
    const PageReceiver* page = registry_.Find(id);
    if (!page) return;
    for (const PageEntry& entry : page->Entries()) receiver(id, entry);
  });
}

void ConsoleSheet::ConnectService(uint16_t port, const QString& host) { connection_->Connect(host, port); }

void ConsoleSheet::DisconnectService() { CloseAndClearPages(); }

bool ConsoleSheet::IsConnected() const { return connection_->IsOpen(); }

void ConsoleSheet::CloseAndClearPages() {
  connection_->Close();
  // What waited was meant for the connection that ended; it must not reach the next one ahead
  // of its login.
  queue_.clear();
  if (closing_) return;
  for (const PageRegistry::Entry& entry : registry_.Entries()) entry.page->OnServiceDisconnected();
}

void ConsoleSheet::HandleServiceMessage(const link::ProtocolMessage& message) {
  if (message.Kind() == MSG_KIND_ANSWER) {
    switch (message.Code()) {
      case MSG_LOGIN_OK:
        PostLoginRequests();
        break;
      case MSG_LOGIN_FAILED:
        CloseAndClearPages();
        ShowMessageBox({this, "There is an error with your password!\nThe password is case sensitive.",
                        "Password error", BoxIcon::kStop, BoxButtons::kOk});
        break;
      case MSG_VERSION_CURRENT:
        ShowMessageBox({this, "There is not any new version available for download.", "Information",
                        BoxIcon::kExclamation, BoxButtons::kOk});
        break;
      case MSG_VERSION_NEWER:
        ShowMessageBox({this, QString("There is a new version available for download at ") + kMakerWebAddress,
                        "Information", BoxIcon::kExclamation, BoxButtons::kOk});
        break;
      default:
        break;
    }
    return;
  }
  if (message.Kind() != MSG_KIND_DATA) return;
  const AnswerRoute* route = FindAnswerRoute(message.Code());
  if (!route) return;
  for (const uint32_t id : route->Pages()) {
    if (PageReceiver* page = registry_.Find(id)) page->OnAnswer(route->message, message);
  }
  if (message.Code() == MSG_EVENT_MASK) emit ListsReceived();
}

void ConsoleSheet::PostLoginRequests() {
  for (const uint16_t code : kPostLoginCodes) {
    const link::ProtocolMessage request(MSG_KIND_DATA, code);
    SendRecord(&request, true);
  }
}

void ConsoleSheet::ShowVersionDialog() {
  VersionDialog dialog(versionInfo_, QApplication::activeWindow());
  RunModal(dialog);
}

}  // namespace velmora::tessaly
