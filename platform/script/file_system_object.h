#pragma once
// "Scripting.FileSystemObject": text files (OpenTextFile, CreateTextFile and the TextStream they
// return, text_stream.h), files and folders (GetFile, GetFolder, CreateFolder, FileExists,
// FolderExists, DeleteFile, CopyFile, MoveFile; file_objects.h), path names (GetFileName,
// GetExtensionName, GetParentFolderName, BuildPath), GetTempName and GetSpecialFolder.
//
// Paths use "/"; relative ones are relative to the script's current directory (WScript.Shell's
// CurrentDirectory). The special folders stand for the ones scripts ask for: 0, the system's
// folder, is the machine root (VELMORA_ROOT, "/" by default); 1, its programs, is the root's
// usr/bin; 2, the temporary folder, is TMPDIR (as the script's environment has it), else /tmp.

#include <memory>

#include "platform/script/shell_object.h"
#include "platform/script/value.h"

namespace velmora::script {

std::shared_ptr<Object> MakeFileSystemObject(std::shared_ptr<const ShellContext> context);

}  // namespace velmora::script
