#pragma once
// A face's control carries its id as its object name, so that tests and accessibility tools find
// it: `auto* list = WithId(new QListWidget(face), "201");`

#include <QString>

namespace velmora::view_common {

template <typename Control>
Control* WithId(Control* control, const char* id) {
  control->setObjectName(QString::fromLatin1(id));
  return control;
}

}  // namespace velmora::view_common
