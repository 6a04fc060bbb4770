#pragma once
// "Scripting.Dictionary": keys and items in the order they were added. A key is any value but an
// array: numbers are one key by value whatever their type (1, 1.0 and "1" are two keys, 1 and
// CLng(1) one), text is compared byte for byte or, with CompareMode = vbTextCompare, without
// regard to case, an object by its identity. Reading or assigning Item with a key the dictionary
// lacks adds it; For Each walks the keys.

#include <memory>

#include "platform/script/value.h"

namespace velmora::script {

std::shared_ptr<Object> MakeDictionaryObject();

}  // namespace velmora::script
