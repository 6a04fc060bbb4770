#pragma once
// The "Version" dialog: the versions of the connected service and of the console, and the
// operating systems of both machines.

#include <QDialog>
#include <QString>
#include <cstdint>

#include "platform/osversion/os_version.h"

namespace velmora::tessaly {

class ServiceVersionInfo;

// "%d.%d build %d" of a packed version.
QString VersionText(uint32_t packed);
// The system's name as the dialog shows it: the Windows family names by version, the
// distribution and kernel for Linux, "Unknown" for any other platform.
QString SystemName(const osversion::OsVersion& version);

class VersionDialog : public QDialog {
 public:
  VersionDialog(const ServiceVersionInfo& info, QWidget* parent = nullptr);
};

}  // namespace velmora::tessaly
