/*
 * Builds the Version dialog from the values ServiceVersionInfo kept and from the local machine's
 * OS record. VersionText unpacks a packed version. SystemName turns an OS record into a family
 * name followed by the record's text, or into the text and kernel numbers on Linux. The dialog
 * shows the service and its OS, then the console and the local OS, in a two-column grid with one
 * OK button that accepts.
 */
#include "console/sheet/version_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "console/sheet/service_version_info.h"

namespace velmora::tessaly {

// 0x10304 gives 4 from the low byte, 3 from the next byte and 1 from bits 16 up, so the result is
// "4.3 build 1".
QString VersionText(uint32_t packed) {
  return QString::asprintf("%d.%d build %d", static_cast<int>(packed & 0xFF), static_cast<int>(packed >> 8 & 0xFF),
                           static_cast<int>(packed >> 16));
}

QString SystemName(const osversion::OsVersion& version) {
  const QString servicePack = QString::fromUtf8(version.text);
  const auto is = [&](uint32_t major, uint32_t minor) { return version.major == major && version.minor == minor; };
  switch (version.platformId) {
    case 2: {  // Windows NT family
      // A version outside the listed ones leaves the name empty, so only the record's text shows.
      QString name;
      if (is(4, 0)) name = "Windows NT 4.0 ";
      else if (is(5, 0)) name = "Windows 2000 ";
      else if (is(5, 1)) name = "Windows XP ";
      else if (is(5, 2)) name = "Windows Server 2003 family ";
      return name + servicePack;
    }
    case 1: {  // Windows 95 family
      QString name;
      if (is(4, 0)) name = "Windows 95 ";
      else if (is(4, 10)) name = "Windows 98 ";
      else if (is(4, 90)) name = "Windows Me ";
      return name + servicePack;
    }
    case osversion::kOsPlatformLinux:
      return servicePack + QString::asprintf(" (Linux %u.%u.%u)", version.major, version.minor, version.build);
    default:
      return "Unknown";
  }
}

VersionDialog::VersionDialog(const ServiceVersionInfo& info, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Version");
  setObjectName("VersionDialog");
  auto* group = new QGroupBox(this);
  auto* grid = new QGridLayout(group);
  // Each value label takes `id` as its object name, so it can be found by name.
  const auto addRow = [&](int row, const QString& label, const char* id, const QString& text) {
    grid->addWidget(new QLabel(label, group), row, 0);
    auto* value = new QLabel(text, group);
    value->setObjectName(id);
    grid->addWidget(value, row, 1);
  };
  const uint32_t serviceVersion = info.ServiceVersion();
  // Zero is the value before any version answer and after a disconnect, and it shows as Unknown.
  addRow(0, "Velmora Service:", "1024", serviceVersion != 0 ? VersionText(serviceVersion) : "Unknown");
  addRow(1, "OS:", "1045", SystemName(osversion::UnpackOsVersion(info.OsRecord())));
  addRow(2, "Tessaly:", "1025", kConsoleVersion != 0 ? VersionText(kConsoleVersion) : "Unknown");
  const auto local = osversion::ReadOsVersion();
  // Without a local OS record, the row reads Unknown.
  addRow(3, "OS:", "1046", local ? SystemName(*local) : "Unknown");
  grid->setColumnStretch(1, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(buttons);
}

}  // namespace velmora::tessaly
