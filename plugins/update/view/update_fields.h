#pragma once
// What the faces of the Update library's views share: the host-list group and the user and
// password edits, with their ids and texts, and the faces' style.

#include "plugins/view_common/settings_view.h"

namespace velmora::update {

inline constexpr views::HostListIds kUpdateHostList{"201", "205", "206", "207"};

// The Update library's faces: check boxes with their text right of the box, host lists across
// the label and edit columns.
inline constexpr views::FaceStyle kUpdateFaceStyle = views::FaceStyle::Plain;

template <typename Settings>
views::Field<Settings> HostsField(std::vector<std::string> Settings::*list, const char* label = "Hostname:") {
  return views::HostsField(kUpdateHostList, label, list);
}
template <typename Settings>
views::Field<Settings> UserField(std::string Settings::*text) {
  return views::TextField("202", "Username:", text);
}
template <typename Settings>
views::Field<Settings> PasswordField(std::string Settings::*text) {
  return views::TextField("203", "Password:", text, views::Echo::Hidden);
}

}  // namespace velmora::update
