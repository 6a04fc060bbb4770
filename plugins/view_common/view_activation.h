#pragma once
// The console's side of view modules: which view classes the installation listed for a kind of
// plug-in, creating a view by its ProgID, and reaching its face and host link from its IGView.

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/unknown.h"
#include "plugins/common/plugin_interfaces.h"
#include "plugins/view_common/plugin_view.h"

class QWidget;

namespace velmora::view_common {

// The console's registry key and its sub-keys of view lists.
std::string ConsoleViewListKey(std::string_view kind);  // kind: "Source", "Update" or "Notification"

// The ProgIDs listed under the console's key for a kind (component1, component2, ...).
std::vector<std::string> ListedViewProgIds(std::string_view kind);

// A new view of the class named by the ProgID; null when the ProgID is not registered or its
// class cannot be created or does not answer IGView.
com::ComPtr<plugins::IGView> CreateView(std::string_view progId);

// The view's face; null for an object that is no view.
QWidget* ViewFace(plugins::IGView* view);

// Attaches (or with null detaches) the host that the view may ask for things.
HRESULT AttachHost(plugins::IGView* view, IViewHost* host);

// Whether the view's face holds values that can be taken as they stand; false after the view
// said what is wrong. A view without a face has nothing to check.
bool FaceComplete(plugins::IGView* view);

}  // namespace velmora::view_common
