/*
 * The file-system work behind the FileSystemObject and its File and Folder objects, on POSIX
 * calls: path text helpers, existence checks, directory listing, stat facts, and copying, moving,
 * creating and deleting. Failures never return: FileError turns an errno into a script error.
 * ENOENT and ENOTDIR go through MissingFileError, so the message depends on whether the parent
 * folder exists. CopyFiles and MoveFiles first expand the source through Transfers into (from, to)
 * pairs, then handle each pair in order. A failure on one pair stops the rest and leaves the
 * earlier pairs done.
 */
#include "platform/script/file_operations.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>

#include "platform/script/errors.h"

namespace velmora::script {

namespace {

// The path without trailing separators; the root stays "/".
std::string Trimmed(const std::string& path) {
  // Example: "/a/b//" gives "/a/b"; "///" has nothing but slashes and gives "/"; "" stays "".
  const size_t last = path.find_last_not_of('/');
  if (last == std::string::npos) return path.empty() ? path : "/";
  return path.substr(0, last + 1);
}

// Only * and ? mark a wildcard; a name without them is taken literally, as one file.
bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// Closes the descriptor at scope end unless fd was reset to -1.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The destination is checked before it is opened. An existing file without overwrite, a folder, or
// the source itself (same device and inode, e.g. through a hard link or another spelling of the
// path) fails before anything is truncated.
void CopyOne(const std::string& from, const std::string& to, bool overwrite) {
  Descriptor in;
  in.fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in.fd < 0) FileError(errno, from);
  struct stat source {};
  if (::fstat(in.fd, &source) != 0) FileError(errno, from);
  if (IsFolder(to)) Raise(error::kPermissionDenied);
  struct stat target {};
  if (::stat(to.c_str(), &target) == 0) {
    if (!overwrite) Raise(error::kFileExists);
    // A file copied onto itself would be emptied before it is read.
    if (target.st_dev == source.st_dev && target.st_ino == source.st_ino) Raise(error::kPermissionDenied);
  }
  // Without overwrite, O_EXCL also makes the open fail with EEXIST (File exists) if the file
  // appears after the stat check.
  Descriptor out;
  // A new copy is no more open to others than its source.
  out.fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (overwrite ? 0 : O_EXCL),
                  source.st_mode & 0666);
  if (out.fd < 0) FileError(errno, to);
  // Each read is written out in full, looping over short writes; EINTR is retried on both calls.
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Raise(error::kDeviceIo);
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out.fd, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) Raise(error::kDeviceIo);
      done += w;
    }
  }
  // A failed close can mean data was not written, so it is an I/O error; fd is cleared first so
  // the destructor does not close it again.
  if (::close(out.fd) != 0) {
    out.fd = -1;
    Raise(error::kDeviceIo);
  }
  out.fd = -1;
}

// Moving never replaces: rename alone would replace an existing file, so any file or folder at
// `to` is File exists first.
void MoveOne(const std::string& from, const std::string& to) {
  if (IsFile(to) || IsFolder(to)) Raise(error::kFileExists);
  if (::rename(from.c_str(), to.c_str()) == 0) return;
  const int failure = errno;
  // The source was there a moment ago: a missing path is the destination's.
  if (failure != EXDEV) FileError(failure, failure == ENOENT ? to : from);
  // Another file system: a copy, then the source goes.
  CopyOne(from, to, false);
  // The source is unlinked only after the copy succeeded; if unlinking fails, the copy stays and
  // the error is raised.
  if (::unlink(from.c_str()) != 0) FileError(errno, from);
}

// The (source, destination) pairs a CopyFile or MoveFile names.
std::vector<std::pair<std::string, std::string>> Transfers(const std::string& source,
                                                           const std::string& destination) {
  const std::string name = FileNameOf(source);
  const bool wildcard = HasWildcard(name);
  const bool intoFolder = wildcard || (!destination.empty() && destination.back() == '/');
  if (intoFolder && !IsFolder(destination)) Raise(error::kPathNotFound);
  std::vector<std::pair<std::string, std::string>> pairs;
  if (!wildcard) {
    // Without a wildcard, the single source must be an existing non-folder.
    if (!IsFile(source)) MissingFileError(source);
    pairs.emplace_back(source, intoFolder ? BuildPathOf(destination, name) : destination);
    return pairs;
  }
  std::string folder = ParentFolderNameOf(source);
  // A bare pattern like "*.txt" has no parent and is matched in the current directory.
  if (folder.empty()) folder = ".";
  if (!IsFolder(folder)) Raise(error::kPathNotFound);
  for (const std::string& entry : FolderEntries(folder, false)) {
    // FNM_PERIOD keeps a wildcard from matching a leading dot, so "*" skips names like ".env".
    if (::fnmatch(name.c_str(), entry.c_str(), FNM_PERIOD) == 0)
      pairs.emplace_back(BuildPathOf(folder, entry), BuildPathOf(destination, entry));
  }
  // A pattern that matches no file is File not found.
  if (pairs.empty()) Raise(error::kFileNotFound);
  return pairs;
}

}  // namespace

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st {};
  // Anything not a directory counts as a file, devices included; stat follows symlinks, so a
  // dangling one is neither.
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void MissingFileError(const std::string& path) {
  const std::string parent = ParentFolderNameOf(path);
  // An empty parent means a bare name in the current directory, checked as ".".
  Raise(IsFolder(parent.empty() ? "." : parent) ? error::kFileNotFound : error::kPathNotFound);
}

void FileError(int error, const std::string& path) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      // MissingFileError never returns, so this case does not fall through.
      MissingFileError(path);
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      Raise(error::kPermissionDenied);
    case EEXIST:
      Raise(error::kFileExists);
    default:
      Raise(error::kPathFileAccess);
  }
}

std::string FileNameOf(const std::string& path) {
  const std::string trimmed = Trimmed(path);
  if (trimmed == "/") return {};
  const size_t slash = trimmed.find_last_of('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string ExtensionNameOf(const std::string& path) {
  const std::string name = FileNameOf(path);
  const size_t dot = name.find_last_of('.');
  // The text after the last dot of the name: "a.tar.gz" gives "gz", ".profile" gives "profile".
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string ParentFolderNameOf(const std::string& path) {
  const std::string trimmed = Trimmed(path);
  if (trimmed == "/") return {};
  const size_t slash = trimmed.find_last_of('/');
  if (slash == std::string::npos) return {};
  // Example: "/a/b.txt" gives "/a"; "/a" gives "/", since Trimmed keeps the root; "b.txt" has no
  // slash and gives "".
  return Trimmed(trimmed.substr(0, slash + 1));
}

std::string BuildPathOf(const std::string& path, const std::string& name) {
  if (path.empty()) return name;
  const bool pathEnds = path.back() == '/';
  const bool nameStarts = !name.empty() && name.front() == '/';
  // One separator joins the parts: "/a/" and "/b" give "/a/b"; "/a" and an empty name give "/a/".
  if (pathEnds && nameStarts) return path + name.substr(1);
  if (pathEnds || nameStarts) return path + name;
  return path + "/" + name;
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return Trimmed(path);
  char cwd[PATH_MAX];
  // If the working directory cannot be read, the relative path comes back as it is, only trimmed.
  if (::getcwd(cwd, sizeof cwd) == nullptr) return Trimmed(path);
  return Trimmed(BuildPathOf(cwd, path));
}

std::vector<std::string> FolderEntries(const std::string& folder, bool folders) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) FileError(errno, folder);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Each entry is stat'd by its path, so a symlink sorts as what it points to, and a dangling
    // one is listed with the files.
    if (IsFolder(BuildPathOf(folder, name)) == folders) names.push_back(name);
  }
  ::closedir(dir);
  // Sorted bytewise, so "B" comes before "a".
  std::sort(names.begin(), names.end());
  return names;
}

FileFacts FactsOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) FileError(errno, path);
  // Follows symlinks; a failed stat raises through FileError.
  return {static_cast<int64_t>(st.st_size), st.st_mtime};
}

void CopyFiles(const std::string& source, const std::string& destination, bool overwrite) {
  for (const auto& [from, to] : Transfers(source, destination)) CopyOne(from, to, overwrite);
}

void MoveFiles(const std::string& source, const std::string& destination) {
  for (const auto& [from, to] : Transfers(source, destination)) MoveOne(from, to);
}

void MakeFolder(const std::string& path) {
  if (IsFile(path) || IsFolder(path)) Raise(error::kFileExists);
  // Only the last part is made; a missing parent makes mkdir fail with ENOENT, which is Path not
  // found. The mode 0777 is reduced by the process umask.
  if (::mkdir(path.c_str(), 0777) != 0) FileError(errno, path);
}

void DeleteOneFile(const std::string& path) {
  // A folder at the path is not a file and gives the missing-file error.
  if (!IsFile(path)) MissingFileError(path);
  if (::unlink(path.c_str()) != 0) FileError(errno, path);
}

std::string TemporaryName() {
  // Each thread seeds its own generator once; nothing reserves a name, so names can repeat.
  static thread_local std::mt19937 random{std::random_device{}()};
  char name[16];
  // The low 20 bits make exactly five hex digits, e.g. 0x0A3F1 gives "rad0A3F1.tmp".
  std::snprintf(name, sizeof name, "rad%05X.tmp", static_cast<unsigned>(random() & 0xFFFFF));
  return name;
}

}  // namespace velmora::script
