#pragma once
// "Method configuration": hosts one plug-in view so that the administrator edits an item's
// settings record in the plug-in's own face. The dialog hands the view the starting settings,
// and on OK takes the view's settings back; a view that cannot give them ends the dialog as
// Cancel would. The local-interface source view's request for the interface list goes to the
// opener.

#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/unknown.h"
#include "plugins/common/plugin_interfaces.h"
#include "plugins/view_common/plugin_view.h"
#include "protocol/records/byte_string.h"

class QPushButton;

namespace velmora::tessaly {

// Answers a view's request for the service machine's interface list (nothing when none is
// known).
using InterfaceListSource = std::function<std::optional<std::vector<uint8_t>>()>;

inline constexpr int kDefaultViewWidth = 300;
inline constexpr int kDefaultViewHeight = 250;

class MethodConfigDialog : public QDialog, public view_common::IViewHost {
 public:
  // `startBytes`: handed to the view when not empty.
  MethodConfigDialog(const std::string& progId, std::optional<std::vector<uint8_t>> startBytes,
                     InterfaceListSource interfaces, QWidget* parent = nullptr);
  ~MethodConfigDialog() override;

  // The settings after OK: the view's record (nothing when it gave an empty one).
  const std::optional<std::vector<uint8_t>>& Settings() const { return settings_; }
  plugins::IGView* View() const { return view_.Get(); }
  QWidget* Face() const { return face_; }

  void RequestInterfaceList(view_common::IViewWindow* view) override;

 private:
  void OnOk();

  com::ComPtr<plugins::IGView> view_;
  QWidget* face_ = nullptr;
  std::optional<std::vector<uint8_t>> settings_;
  InterfaceListSource interfaces_;
};

struct ViewDescriptor;

// The configuring step of a plug-in dialog: hosts `view` in a MethodConfigDialog owned by the
// active window, starting from `settings` when the view asks for its earlier settings (its
// NeedConfiguration value is 1) and the item holds some. On OK `settings` becomes what the
// view gave (nothing when it gave an empty record) and the answer is true.
bool ConfigureSettings(const ViewDescriptor& view, records::ByteString& settings,
                       InterfaceListSource interfaces = {});

}  // namespace velmora::tessaly
