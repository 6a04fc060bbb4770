#pragma once
// The line of a page that says why it shows nothing of the service: "Not connected to the
// service." while the console has no connection, and from the connection on the page's waiting
// text until what the page waits for has come (the lists of the post-login batch, or the page's
// own settings). An empty list or a default setting then never looks like the service's.

#include <QLabel>

namespace velmora::tessaly {

class ConsoleSheet;

inline constexpr const char* kNotConnected = "Not connected to the service.";
inline constexpr const char* kWaitingForList = "Waiting for the service's list...";
inline constexpr const char* kWaitingForSettings = "Waiting for the service's settings...";

class ServiceNote : public QLabel {
 public:
  enum class Awaits {
    kLists,     // hidden once the sheet has every list of the post-login batch
    kSettings,  // hidden when the page calls Arrived
  };

  ServiceNote(ConsoleSheet& sheet, Awaits awaits, QWidget* parent);

  // What the page waits for has come: hidden until the connection ends.
  void Arrived() { hide(); }
  bool Shown() const { return !isHidden(); }

 private:
  void Follow(bool connected);

  Awaits awaits_;
};

}  // namespace velmora::tessaly
