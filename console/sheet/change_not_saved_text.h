#pragma once
// What the console tells the administrator when the service could not save a change: which
// change, and the service's reason.

#include <QString>

#include "protocol/wire/change_not_saved.h"

namespace velmora::tessaly {

QString ChangeNotSavedText(const wire::ChangeNotSaved& failure);

}  // namespace velmora::tessaly
