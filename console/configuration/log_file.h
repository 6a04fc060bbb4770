#pragma once
// The service's log text as the console shows it: written to "VelmoraLog.txt" in the temporary
// folder, each line feed as CR LF, then opened in the user's text editor.

#include <QString>
#include <span>
#include <cstdint>

namespace velmora::tessaly {

QString LogFilePath();
// Writes the text (only this user may read it; a file of another user or a link there is never
// written through). False when the file cannot be written.
bool WriteLogFile(const QString& path, std::span<const uint8_t> text);
// Opens the file with the desktop's handler for files; false when no program opens it.
bool OpenLogFile(const QString& path);

}  // namespace velmora::tessaly
