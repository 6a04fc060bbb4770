#pragma once
// The console's window: a sheet of pages titled "Velmora View". The sheet is the one owner of
// the connection to the service. Pages never touch it: they hand their requests to SendRecord,
// and the sheet hands every answer to the page registered for it (see answer_routing.h).
//
// Requests wait in a send queue; each call sends at most ten of them, and the rest goes out on
// a later turn of the event loop, so that a slow connection never holds the window.

#include <QDialog>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>

#include "console/sheet/page_registry.h"
#include "console/sheet/service_version_info.h"
#include "protocol/wire/protocol_message.h"

class QTabWidget;
class QPushButton;

namespace velmora::tessaly {

class ServiceConnection;

inline constexpr int kSendsPerTurn = 10;

// The requests sent after a successful login, in order.
std::span<const uint16_t> PostLoginCodes();

class ConsoleSheet : public QDialog {
  Q_OBJECT

 public:
  explicit ConsoleSheet(QWidget* parent = nullptr);
  ~ConsoleSheet() override;

  // Adds a tab; the sheet owns the page.
  void AddPage(QWidget* page, const QString& title);
  QTabWidget& Tabs() { return *tabs_; }

  // A page asks for answers: appended to the registry (a null page is ignored).
  void RegisterPage(uint32_t id, PageReceiver* page) { registry_.Register(id, page); }
  PageReceiver* FindPage(uint32_t id) const { return registry_.Find(id); }
  // Hands `receiver` the entries of the page registered under `id`, one call each, on a later
  // turn of the event loop and only while `context` still exists; nothing when no page has the
  // id.
  void ForwardToPage(uint32_t id, QObject* context, std::function<void(uint32_t id, const PageEntry&)> receiver);

  // Queues a copy of `message` and sends what the connection takes. 0, or -1 when not connected
  // (a request from a page then shows "Please connect to Velmora Service!"; the sheet's own
  // continuation does not). Nothing is queued without a connection.
  int SendRecord(const link::ProtocolMessage* message, bool continuation = false);
  int SendRecord(const link::ProtocolMessage& message) { return SendRecord(&message); }
  size_t QueuedCount() const { return queue_.size(); }

  // Starts connecting; ConnectFinished tells the outcome.
  void ConnectService(uint16_t port, const QString& host);
  // Closes the connection (or the attempt), drops queued requests and clears every page.
  void DisconnectService();
  bool IsConnected() const;

  // One answer of the service: the sheet's own (login, version check) or routed to its page.
  void HandleServiceMessage(const link::ProtocolMessage& message);

  ServiceVersionInfo& VersionInfo() { return versionInfo_; }
  void ShowVersionDialog();

 signals:
  void ConnectFinished(bool connected);
  // Every item list of the post-login batch has arrived: the service answers in order, and the
  // event mask is asked for after the last list.
  void ListsReceived();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CloseAndClearPages();
  bool SendFront();
  void PostLoginRequests();

  QTabWidget* tabs_;
  QPushButton* versionButton_;
  ServiceConnection* connection_;
  PageRegistry registry_;
  ServiceVersionInfo versionInfo_;
  std::deque<link::ProtocolMessage> queue_;
  bool continuationPosted_ = false;
  bool shown_ = false;
  bool closing_ = false;
};

}  // namespace velmora::tessaly
