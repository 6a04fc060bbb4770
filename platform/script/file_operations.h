#pragma once
// What the FileSystemObject and the File and Folder objects do with files and folders: path
// names taken apart and put together ("/" separates), the language's error numbers for failed
// file operations, and copying and moving files (a wildcard in the source's last part copies or
// moves every file it matches).

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace velmora::script {

bool IsFolder(const std::string& path);
bool IsFile(const std::string& path);

// The script error for a failed file operation on `path` (an errno value).
[[noreturn]] void FileError(int error, const std::string& path);
// A missing `path`: "File not found" when its folder exists, "Path not found" otherwise.
[[noreturn]] void MissingFileError(const std::string& path);

// Path names as the language takes them apart: trailing separators (not the root itself) do not
// count, so "/var/log/" names "log" in "/var".
std::string FileNameOf(const std::string& path);            // "b.txt" of "/a/b.txt"
std::string ExtensionNameOf(const std::string& path);       // "txt" of "/a/b.txt"; "" without a dot
std::string ParentFolderNameOf(const std::string& path);    // "/a" of "/a/b.txt"; "" without one
std::string BuildPathOf(const std::string& path, const std::string& name);  // one "/" between
// The path made absolute against the process's current directory, without trailing separators.
std::string AbsolutePath(const std::string& path);

// The files (or folders) directly in `folder`, by name; "." and ".." are not among them.
std::vector<std::string> FolderEntries(const std::string& folder, bool folders);

struct FileFacts {
  int64_t size = 0;
  std::time_t modified = 0;
};
FileFacts FactsOf(const std::string& path);

// CopyFile and MoveFile: `destination` ending with "/" (or, for a wildcard source, any
// destination) is the folder the files go into under their own names. Copying overwrites an
// existing file only when `overwrite` is set; moving never does.
void CopyFiles(const std::string& source, const std::string& destination, bool overwrite);
void MoveFiles(const std::string& source, const std::string& destination);

// CreateFolder: the new folder; "File already exists" when the name is taken.
void MakeFolder(const std::string& path);
// DeleteFile and File.Delete: the file goes ("File not found" when it is not there). A file's own
// permissions never keep it here, so the force argument changes nothing.
void DeleteOneFile(const std::string& path);

// A name for a temporary file, "rad" and five hexadecimal digits and ".tmp", as the language
// makes them; nothing is created.
std::string TemporaryName();

}  // namespace velmora::script
