#pragma once
// "Scripting.FileSystemObject": text files (OpenTextFile, CreateTextFile and the TextStream they
// return), FileExists, FolderExists and DeleteFile. Text is read and written as UTF-8; WriteLine
// ends lines with "\n", ReadLine accepts "\n" and "\r\n". Relative file names are relative to the
// script's current directory (WScript.Shell's CurrentDirectory).

#include <memory>

#include "platform/script/shell_object.h"
#include "platform/script/value.h"

namespace velmora::script {

std::shared_ptr<Object> MakeFileSystemObject(std::shared_ptr<const ShellContext> context);

}  // namespace velmora::script
