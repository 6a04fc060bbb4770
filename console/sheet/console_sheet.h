#pragma once
// The console's window: a sheet of pages titled "Velmora View". The sheet is the one owner of
// the connection to the service. Pages never touch it: they hand their requests to SendRecord,
// and the sheet hands every answer to the page registered for it (see answer_routing.h).
//
// Requests wait in a send queue; each call sends at most ten of them, and the rest goes out on
// a later turn of the event loop, so that a slow connection never holds the window. A line at
// the bottom of the sheet says where the connection stands and, once, why it failed or ended.
//
// Return never closes the sheet: it presses the button that has the focus and nothing else. OK,
// Cancel, Escape and the window's close ask before they discard changes a page holds unsaved.
// Ctrl+Tab and Ctrl+Shift+Tab change pages whichever control has the focus.
//
// The answers to the login, a password change, a version check and the log request are acted
// on only when the console asked for them (awaited_answers.h); a login answer that does not come
// within kLoginDeadline ends the connection.

#include <QDialog>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "console/sheet/awaited_answers.h"
#include "console/sheet/page_registry.h"
#include "console/sheet/service_version_info.h"
#include "protocol/wire/change_not_saved.h"
#include "protocol/wire/protocol_message.h"

class QLabel;
class QTabWidget;
class QPushButton;

namespace velmora::tessaly {

class ServiceConnection;

inline constexpr int kSendsPerTurn = 10;
inline constexpr std::chrono::milliseconds kLoginDeadline{15000};
inline constexpr const char* kPleaseConnect = "Please connect to Velmora Service!";

// The requests sent after a successful login, in order.
std::span<const uint16_t> PostLoginCodes();

class ConsoleSheet : public QDialog {
  Q_OBJECT

 public:
  explicit ConsoleSheet(QWidget* parent = nullptr,
                        std::chrono::milliseconds loginDeadline = kLoginDeadline);
  ~ConsoleSheet() override;

  // Adds a tab; the sheet owns the page. Tab goes through the page's controls in the order they
  // stand in its layout, from the tab bar to the buttons at the bottom.
  void AddPage(QWidget* page, const QString& title);
  QTabWidget& Tabs() { return *tabs_; }

  // A page asks for answers: appended to the registry (a null page is ignored).
  void RegisterPage(uint32_t id, PageReceiver* page) { registry_.Register(id, page); }
  // Hands `receiver` the entries of the page registered under `id`, one call each, on a later
  // turn of the event loop and only while `context` still exists; nothing when no page has the
  // id.
  void ForwardToPage(uint32_t id, QObject* context, std::function<void(uint32_t id, const PageEntry&)> receiver);
  // The IP detection methods as the IP Detection page lists them (name, TAB, id, LF each);
  // empty when no such page is registered.
  std::string MethodListText() const;

  // Queues a copy of `message` and sends what the connection takes. 0, or -1 when not connected:
  // a request from a page is then refused with "Please connect to Velmora Service!", once for
  // all the requests of one turn of the event loop (a Save that sends five shows one box); the
  // sheet's own continuation shows none. Nothing is queued without a connection.
  int SendRecord(const wire::ProtocolMessage* message, bool continuation = false);
  int SendRecord(const wire::ProtocolMessage& message) { return SendRecord(&message); }
  // True with a connection; otherwise false after the refusal SendRecord gives. A page's Save
  // asks first, so that fields emptied by the disconnect are not what it complains about.
  bool ConnectedOrSaySo();
  size_t QueuedCount() const { return queue_.size(); }

  // Starts connecting, after ending a connection that is open (as DisconnectService does);
  // ConnectFinished tells the outcome.
  void ConnectService(uint16_t port, const QString& host);
  // Closes the connection (or the attempt), drops queued requests and clears every page.
  void DisconnectService();
  bool IsConnected() const;
  const ServiceConnection& Connection() const { return *connection_; }
  // Where the connection stands, as the line at the bottom of the sheet says it.
  QString ConnectionText() const;

  // One answer of the service: the sheet's own (login, version check) or routed to its page.
  void HandleServiceMessage(const wire::ProtocolMessage& message);

  ServiceVersionInfo& VersionInfo() { return versionInfo_; }
  void ShowVersionDialog();

  // The titles of the pages holding changes not saved yet, in tab order.
  QStringList PagesWithUnsavedEdits() const;
  // Closes the sheet with `result`, after the administrator agreed to lose unsaved changes.
  void done(int result) override;

 signals:
  void ConnectFinished(bool connected);
  // The connection opened (true) or ended (false).
  void ConnectionChanged(bool connected);
  // Every item list of the post-login batch has arrived: the service answers in order, and the
  // event mask is asked for after the last list.
  void ListsReceived();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The window's size when it is first shown: all tabs, as far as the screen's available area
  // has room (the tab bar scrolls on a smaller screen).
  void FitScreen();
  void ShowNextPage(int step);
  void ClearDefaultButton();
  void ChainCurrentPage();
  void OnConnectFinished(bool connected);
  void OnLoginDeadline();
  void CloseAndClearPages(const QString& why);
  bool SendFront();
  void Refuse();
  void PostLoginRequests();
  void HandleSessionAnswer(const wire::ProtocolMessage& message);
  // The changes the service could not save, answered since the last box: one box for each reason
  // (one write carries every change then waiting, so a Save of several settings that fails is
  // told once).
  void ShowNotSaved();
  QString Target() const;

  QTabWidget* tabs_;
  QPushButton* versionButton_;
  QLabel* status_;
  ServiceConnection* connection_;
  PageRegistry registry_;
  ServiceVersionInfo versionInfo_;
  AwaitedAnswers awaited_;
  QTimer loginDeadline_;
  std::deque<wire::ProtocolMessage> queue_;
  std::vector<wire::ChangeNotSaved> notSaved_;  // shown at the end of the turn they arrived in
  QString host_;
  uint16_t port_ = 0;
  bool continuationPosted_ = false;
  bool refusedThisTurn_ = false;
  bool shown_ = false;
  bool closing_ = false;
};

}  // namespace velmora::tessaly
