#pragma once
// The TextStream of Scripting.FileSystemObject: a text file open for reading, writing or
// appending. Text is read and written as UTF-8; lines are written with "\r\n", as the language
// ends them, and read up to "\n" or "\r\n".

#include <memory>
#include <string>

#include "platform/script/value.h"

namespace velmora::script {

enum class IoMode { kForReading = 1, kForWriting = 2, kForAppending = 8 };

// Opens the file; `create` allows a missing file, `overwrite` an existing one when creating.
// Raises the language's errors ("File not found", "File already exists", ...).
std::shared_ptr<Object> OpenTextStream(const std::string& path, IoMode mode, bool create, bool overwrite);

}  // namespace velmora::script
