#pragma once
// What the faces of the Update library's views share: the host-list group and the user and
// password edits, with their ids and texts, and the faces' style.

#include "plugins/view_common/settings_view.h"

namespace velmora::update {

inline constexpr view_common::HostListIds kUpdateHostList{"201", "205", "206", "207"};

// The Update library's faces: check boxes with their text right of the box, host lists across
// the label and edit columns.
inline constexpr view_common::FaceStyle kUpdateFaceStyle = view_common::FaceStyle::Plain;

template <typename Settings>
view_common::Field<Settings> HostsField(std::vector<std::string> Settings::*list, const char* label = "Hostname:") {
  return view_common::HostsField(kUpdateHostList, label, list);
}
template <typename Settings>
view_common::Field<Settings> UserField(std::string Settings::*text) {
  return view_common::TextField("202", "Username:", text);
}
template <typename Settings>
view_common::Field<Settings> PasswordField(std::string Settings::*text) {
  return view_common::TextField("203", "Password:", text, view_common::Echo::Hidden);
}

}  // namespace velmora::update
