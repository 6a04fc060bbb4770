#pragma once
// What the faces of the Update library's views share: the host-list group and the user and
// password edits, with their ids and texts.

#include "plugins/view_common/provider_view.h"

namespace velmora::update {

inline constexpr views::HostListIds kUpdateHostList{"201", "205", "206", "207"};

template <typename Settings>
views::FaceField<Settings> HostsField(std::vector<std::string> Settings::*list, const char* label = "Hostname:") {
  return views::ListField(kUpdateHostList, label, list);
}
template <typename Settings>
views::FaceField<Settings> UserField(std::string Settings::*text) {
  return views::EditField("202", "Username:", text);
}
template <typename Settings>
views::FaceField<Settings> PasswordField(std::string Settings::*text) {
  return views::EditField("203", "Password:", text, views::FieldKind::Password);
}

}  // namespace velmora::update
