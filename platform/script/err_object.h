#pragma once
// The Err object: the last runtime error's number, description and source; Clear and Raise.

#include <memory>

#include "platform/script/interpreter.h"
#include "platform/script/value.h"

namespace velmora::script {

std::shared_ptr<Object> MakeErrObject(std::shared_ptr<ErrState> state);

}  // namespace velmora::script
