#pragma once
// "Scripting.FileSystemObject": text files (OpenTextFile, CreateTextFile and the TextStream they
// return), FileExists, FolderExists and DeleteFile. Text is read and written as UTF-8; WriteLine
// ends lines with "\n", ReadLine accepts "\n" and "\r\n".

#include <memory>

#include "platform/script/value.h"

namespace velmora::script {

std::shared_ptr<Object> MakeFileSystemObject();

}  // namespace velmora::script
