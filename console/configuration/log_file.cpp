#include "console/configuration/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <string>

namespace velmora::tessaly {

QString LogFilePath() { return QDir::tempPath() + "/VelmoraLog.txt"; }

bool WriteLogFile(const QString& path, std::span<const uint8_t> text) {
  std::string content;
  content.reserve(text.size() + text.size() / 32);
  for (const uint8_t byte : text) {
    if (byte == '\n') content += '\r';
    content += static_cast<char>(byte);
  }
  const QByteArray name = QFile::encodeName(path);
  // The temporary folder is shared: never follow a link, and write only a file of our own.
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            ::fchmod(fd, 0600) == 0 && ::ftruncate(fd, 0) == 0;
  size_t written = 0;
  while (ok && written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n <= 0) ok = false;
    else written += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

bool OpenLogFile(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

}  // namespace velmora::tessaly
