#pragma once
// The File and Folder objects of Scripting.FileSystemObject (GetFile, GetFolder, CreateFolder,
// GetSpecialFolder) and the Files and SubFolders collections of a folder. Each names its path and
// reads the file system when asked, so it always tells how things are now.
//
// File: Path (the default), Name, Size, DateLastModified, ParentFolder, Delete.
// Folder: Path (the default), Name, Files, SubFolders, ParentFolder, DateLastModified.
// Files and SubFolders: Count, Item(name), and For Each over the entries, by name.

#include <memory>
#include <string>

#include "platform/script/value.h"

namespace velmora::script {

// `path` absolute; the file or folder must exist.
std::shared_ptr<Object> MakeFileObject(std::string path);
std::shared_ptr<Object> MakeFolderObject(std::string path);

}  // namespace velmora::script
