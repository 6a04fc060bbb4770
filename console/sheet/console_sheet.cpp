#include "console/sheet/console_sheet.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShortcut>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <vector>

#include "console/sheet/answer_routing.h"
#include "console/sheet/change_not_saved_text.h"
#include "console/sheet/service_connection.h"
#include "console/sheet/version_dialog.h"
#include "console/widgets/modal_dialog.h"
#include "platform/product/product_info.h"
#include "plugins/view_common/message_box.h"
#include "plugins/view_common/tab_chain.h"
#include "protocol/wire/change_not_saved.h"
#include "protocol/wire/message_codes.h"

namespace velmora::tessaly {

namespace {

using namespace wire;
using view_common::BoxButtons;
using view_common::BoxIcon;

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

constexpr const char* kNotConnectedText = "Not connected to the service.";
// A refused login or password change. An administrator of a new installation learns where its
// first password is.
constexpr const char* kPasswordErrorText =
    "There is an error with your password!\nThe password is case sensitive.\nA new installation keeps its password in "
    "etc/velmora/console-password under the service machine's root (readable by root only), until it is changed "
    "from a console.";

void Inform(QWidget* owner, const QString& text) {
  view_common::ShowMessageBox({owner, text, "Information", BoxIcon::kExclamation, BoxButtons::kOk});
}

}  // namespace

std::span<const uint16_t> PostLoginCodes() { return kPostLoginCodes; }

ConsoleSheet::ConsoleSheet(QWidget* parent, std::chrono::milliseconds loginDeadline)
    : QDialog(parent), tabs_(new QTabWidget(this)), connection_(new ServiceConnection(this)) {
  setWindowTitle("Velmora View");
  setObjectName("ConsoleSheet");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  auto* bottom = new QHBoxLayout;
  status_ = new QLabel(kNotConnectedText, this);
  status_->setObjectName("ConnectionStatus");
  status_->setWordWrap(true);
  bottom->addWidget(status_, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("OK");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("Cancel");
  versionButton_ = buttons->addButton("Version...", QDialogButtonBox::HelpRole);
  versionButton_->setObjectName("Version");
  // Tabs that do not fit the window scroll, their titles whole. The arrows are for the mouse:
  // the keyboard chooses tabs with the arrow keys on the tab bar.
  tabs_->setUsesScrollButtons(true);
  tabs_->setElideMode(Qt::ElideNone);
  for (QToolButton* arrow : tabs_->tabBar()->findChildren<QToolButton*>()) arrow->setFocusPolicy(Qt::NoFocus);
  connect(tabs_, &QTabWidget::currentChanged, this, &ConsoleSheet::ChainCurrentPage);
  bottom->addWidget(buttons);
  layout->addLayout(bottom);
  // OK and Cancel both just close: settings reach the service only through the pages' buttons.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(versionButton_, &QPushButton::clicked, this, &ConsoleSheet::ShowVersionDialog);
  ClearDefaultButton();
  // Shortcuts come before the focused control, which may take the key for itself (a drop-down
  // searches its rows by the typed text).
  const auto pageKeys = [this](QKeySequence keys, int step) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, [this, step] { ShowNextPage(step); });
  };
  pageKeys(QKeySequence(Qt::CTRL | Qt::Key_Tab), 1);
  pageKeys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1);
  pageKeys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1);

  RegisterPage(kVersionKeeper, &versionInfo_);
  loginDeadline_.setSingleShot(true);
  loginDeadline_.setInterval(loginDeadline);
  connect(&loginDeadline_, &QTimer::timeout, this, &ConsoleSheet::OnLoginDeadline);
  connect(connection_, &ServiceConnection::ConnectFinished, this, &ConsoleSheet::OnConnectFinished);
  connect(connection_, &ServiceConnection::MessageReceived, this, &ConsoleSheet::HandleServiceMessage);
  connect(connection_, &ServiceConnection::Ended, this, [this] {
    CloseAndClearPages(QString("The connection to the service at %1 ended.").arg(Target()));
  });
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

void ConsoleSheet::AddPage(QWidget* page, const QString& title) {
  view_common::ChainTabsInLayoutOrder(page);
  tabs_->addTab(page, title);
}

void ConsoleSheet::ChainCurrentPage() {
  // The page's controls in the order they stand come right after the tab bar, so that they
  // stand ahead of the buttons at the bottom, which keep their own order (the other pages' are
  // hidden and skipped).
  std::vector<QWidget*> chain{tabs_->tabBar()};
  const std::vector<QWidget*> controls = view_common::ControlsInLayoutOrder(tabs_->currentWidget());
  chain.insert(chain.end(), controls.begin(), controls.end());
  view_common::ChainTabs(chain);
}

void ConsoleSheet::FitScreen() {
  if (layout()) layout()->activate();
  // Wide enough for every tab at the font in use, so none hides behind the scroll buttons, as
  // far as the screen has room; on a smaller screen the tabs scroll.
  QSize wanted = size();
  const int around = width() - tabs_->tabBar()->width();
  wanted.setWidth(std::max(wanted.width(), tabs_->tabBar()->sizeHint().width() + around));
  const QScreen* screen = this->screen();
  if (!screen) {
    resize(wanted);
    return;
  }
  // The window's frame, when the window system has told it, counts as well.
  const QRect area = screen->availableGeometry();
  const QSize frame = frameGeometry().size() - geometry().size();
  resize(wanted.boundedTo(area.size() - frame).expandedTo(minimumSizeHint()));
  // Centred in that area again, at its new size.
  const QSize whole = size() + frame;
  move(area.x() + std::max(0, (area.width() - whole.width()) / 2),
       area.y() + std::max(0, (area.height() - whole.height()) / 2));
}

void ConsoleSheet::showEvent(QShowEvent* event) {
  // The dialog places itself on a screen first; the sheet then fits that screen.
  QDialog::showEvent(event);
  ClearDefaultButton();
  if (shown_) return;
  shown_ = true;
  tabs_->setCurrentIndex(0);
  ChainCurrentPage();
  FitScreen();
  const std::vector<QWidget*> controls = view_common::ControlsInLayoutOrder(tabs_->currentWidget());
  if (!controls.empty()) controls.front()->setFocus();
  // Every page exists now; the Setup page connects when it hears so.
  QTimer::singleShot(0, this, [this] {
    for (const PageRegistry::Entry& entry : registry_.Entries()) entry.page->OnPagesReady();
  });
}

void ConsoleSheet::ClearDefaultButton() {
  // No button of the sheet is the default (the button box makes OK one when it is shown):
  // Return closes nothing, and no button looks as if it would.
  for (QDialogButtonBox* box : findChildren<QDialogButtonBox*>(Qt::FindDirectChildrenOnly)) {
    for (QAbstractButton* button : box->buttons()) {
      if (auto* push = qobject_cast<QPushButton*>(button)) {
        push->setAutoDefault(false);
        push->setDefault(false);
      }
    }
  }
}

void ConsoleSheet::ShowNextPage(int step) {
  const int count = tabs_->count();
  if (count == 0) return;
  tabs_->setCurrentIndex((tabs_->currentIndex() + step + count) % count);
  tabs_->tabBar()->setFocus(Qt::TabFocusReason);
}

void ConsoleSheet::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
    QDialog::keyPressEvent(event);
    return;
  }
  // Return in a field keeps what was typed there and the sheet open; on a button it presses it.
  if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled()) button->click();
  event->accept();
}

QStringList ConsoleSheet::PagesWithUnsavedEdits() const {
  QStringList titles;
  for (int i = 0; i < tabs_->count(); ++i) {
    const auto* page = dynamic_cast<const PageReceiver*>(tabs_->widget(i));
    if (page && page->HasUnsavedEdits()) titles.push_back(tabs_->tabText(i));
  }
  return titles;
}

void ConsoleSheet::done(int result) {
  const QStringList unsaved = PagesWithUnsavedEdits();
  if (!unsaved.isEmpty()) {
    view_common::BoxRequest ask{this,
                                QString("Changes on the %1 \"%2\" are not saved. Close the console and discard "
                                        "them?")
                                    .arg(unsaved.size() == 1 ? "page" : "pages", unsaved.join("\", \"")),
                                "Velmora View", BoxIcon::kExclamation, BoxButtons::kYesNo};
    ask.defaultNo = true;
    if (view_common::ShowMessageBox(ask) != view_common::BoxAnswer::kYes) return;
  }
  QDialog::done(result);
}

QString ConsoleSheet::Target() const { return QString("%1 port %2").arg(host_).arg(port_); }

QString ConsoleSheet::ConnectionText() const { return status_->text(); }

int ConsoleSheet::SendRecord(const wire::ProtocolMessage* message, bool continuation) {
  if (!connection_->IsOpen()) {
    if (!continuation) Refuse();
    return -1;
  }
  if (message) {
    queue_.push_back(*message);
    awaited_.Asked(message->Code());
    if (message->Code() == MSG_LOGIN) loginDeadline_.start();
  }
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

// One box for every request of a turn: the requests of one press of a button are refused
// together.
bool ConsoleSheet::ConnectedOrSaySo() {
  if (connection_->IsOpen()) return true;
  Refuse();
  return false;
}

void ConsoleSheet::Refuse() {
  if (refusedThisTurn_) return;
  refusedThisTurn_ = true;
  QTimer::singleShot(0, this, [this] { refusedThisTurn_ = false; });
  view_common::ShowMessageBox(
      {QApplication::activeWindow(), kPleaseConnect, "Information", BoxIcon::kInformation, BoxButtons::kOk});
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

std::string ConsoleSheet::MethodListText() const {
  const PageReceiver* page = registry_.Find(kIpDetectionPage);
  return page ? page->MethodListText() : std::string();
}

void ConsoleSheet::ConnectService(uint16_t port, const QString& host) {
  // A connection still open (or under way) ends first, as a disconnection ends it: nothing it
  // queued or awaits reaches the new one, and every page forgets it before the new one answers.
  if (connection_->IsOpen() || connection_->IsConnecting()) CloseAndClearPages(kNotConnectedText);
  host_ = host;
  port_ = port;
  status_->setText(QString("Connecting to %1...").arg(Target()));
  connection_->Connect(host, port);
}

void ConsoleSheet::OnConnectFinished(bool connected) {
  if (connected) {
    status_->setText(QString("Connected to %1.").arg(Target()));
    emit ConnectionChanged(true);
  } else {
    status_->setText(QString("Could not connect to %1: %2.").arg(Target(), connection_->FailureReason()));
  }
  emit ConnectFinished(connected);
}

void ConsoleSheet::OnLoginDeadline() {
  CloseAndClearPages(QString("The service at %1 did not answer the login.").arg(Target()));
}

void ConsoleSheet::DisconnectService() {
  // A failed attempt keeps saying why it failed.
  const bool active = connection_->IsOpen() || connection_->IsConnecting();
  CloseAndClearPages(active ? QString(kNotConnectedText) : status_->text());
}

bool ConsoleSheet::IsConnected() const { return connection_->IsOpen(); }

void ConsoleSheet::CloseAndClearPages(const QString& why) {
  connection_->Close();
  loginDeadline_.stop();
  // What waited was meant for the connection that ended; it must not reach the next one ahead
  // of its login, and no answer of it is awaited any more.
  queue_.clear();
  awaited_.Clear();
  if (closing_) return;
  status_->setText(why);
  emit ConnectionChanged(false);
  for (const PageRegistry::Entry& entry : registry_.Entries()) entry.page->OnServiceDisconnected();
}

void ConsoleSheet::HandleServiceMessage(const wire::ProtocolMessage& message) {
  // An answer the console did not ask for is not acted on.
  if (!awaited_.Take(message)) return;
  if (message.Kind() == MSG_KIND_ANSWER) {
    HandleSessionAnswer(message);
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

void ConsoleSheet::HandleSessionAnswer(const wire::ProtocolMessage& message) {
  switch (message.Code()) {
    case MSG_LOGIN_OK:
      loginDeadline_.stop();
      PostLoginRequests();
      break;
    case MSG_LOGIN_FAILED:
      CloseAndClearPages(kNotConnectedText);
      view_common::ShowMessageBox({this, kPasswordErrorText, "Password error", BoxIcon::kStop, BoxButtons::kOk});
      break;
    case MSG_CHANGE_NOT_SAVED:
      if (const auto failure = wire::ReadChangeNotSaved(message)) {
        // The answers read together are told together.
        if (notSaved_.empty()) QTimer::singleShot(0, this, [this] { ShowNotSaved(); });
        notSaved_.push_back(*failure);
      }
      break;
    case MSG_VERSION_CURRENT:
      Inform(this, "There is not any new version available for download.");
      break;
    case MSG_VERSION_NEWER:
      Inform(this, QString("There is a new version available for download at ") +
                       QString::fromLatin1(product::kWebAddress.data(),
                                           static_cast<qsizetype>(product::kWebAddress.size())));
      break;
    case MSG_VERSION_NOT_CONFIGURED:
      Inform(this, "No version server is configured: the service cannot check for a new version.");
      break;
    case MSG_VERSION_CHECK_FAILED:
      Inform(this, "The check for a new version failed: the version server did not tell the current version.");
      break;
    default:
      break;
  }
}

void ConsoleSheet::ShowNotSaved() {
  std::vector<wire::ChangeNotSaved> failures = std::move(notSaved_);
  notSaved_.clear();
  while (!failures.empty()) {
    const std::string reason = failures.front().reason;
    std::vector<uint16_t> requests;
    std::erase_if(failures, [&](const wire::ChangeNotSaved& failure) {
      if (failure.reason != reason) return false;
      requests.push_back(failure.request);
      return true;
    });
    view_common::ShowMessageBox(
        {this, ChangeNotSavedText(requests, reason), "Change not saved", BoxIcon::kStop, BoxButtons::kOk});
  }
}

void ConsoleSheet::PostLoginRequests() {
  for (const uint16_t code : kPostLoginCodes) {
    const wire::ProtocolMessage request(MSG_KIND_DATA, code);
    SendRecord(&request, true);
  }
}

void ConsoleSheet::ShowVersionDialog() {
  VersionDialog dialog(versionInfo_, QApplication::activeWindow());
  RunModal(dialog);
}

}  // namespace velmora::tessaly
