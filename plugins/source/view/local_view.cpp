/*
 * Shows and edits the local-interface record through a LocalSettings copy, settings_, which stands
 * between the record and the controls. DataToFace reads the record into settings_ and
 * ApplySettings shows it. DataFromFace copies the controls back into settings_ and writes the
 * record from it, so values the controls leave alone pass through unchanged. HostAttached asks the
 * host for the interface list. InterfaceListArrived fills both lists from its lines and selects
 * the kept MACs again, since a record may come before the list. UpdateAddIfMissing runs only on
 * user actions and keeps "add if missing" off for interfaces without a physical address.
 */
#include "plugins/source/view/local_view.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "plugins/common/plugin_ids.h"
#include "plugins/source/source_classes.h"
#include "plugins/view_common/control_id.h"
#include "plugins/view_common/face_text.h"
#include "plugins/view_common/host_list.h"
#include "plugins/view_common/ip_address_edit.h"
#include "plugins/view_common/typed_value.h"

namespace velmora::source {

namespace {

const view_common::ViewDescription kDescription{
    "Local IP Detection", plugins::kSourceLocal, 1, plugins::kLeastDetectionInterval, kILocalIid, 1024};

// The MAC text of an interface without a physical address.
constexpr const char* kNoPhysicalAddress = "00";
// Shown when the face is built. DataToFace replaces it only with a non-empty filter, so a record
// without one leaves this default or the last text in place.
constexpr const char* kDefaultFilter = "*.*.*.*";

// The MAC is the entry's item data, not its shown text. With no entry chosen (index -1) the result
// is empty.
QString SelectedMac(const QComboBox* list) {
  return list->currentIndex() >= 0 ? list->currentData().toString() : QString();
}

// findData gives -1 when no entry carries this MAC, and index -1 clears the list's selection, so
// an unknown MAC leaves the list without a choice.
void SelectMac(QComboBox* list, const std::string& mac) {
  list->setCurrentIndex(list->findData(view_common::FaceText(mac)));
}

}  // namespace

LocalView::LocalView() : PluginView(kDescription) {}

QWidget* LocalView::CreateFace() {
  auto* face = new QWidget;
  auto* grid = new QGridLayout(face);

  auto* primaryLabel = new QLabel(QStringLiteral("Select primary interface:"), face);
  primary_ = view_common::WithId(new QComboBox(face), "217");
  primaryLabel->setBuddy(primary_);
  useSecondary_ = view_common::WithId(
      new QCheckBox(QStringLiteral("Use secondary interface (if primary is deactivated):"), face), "220");
  secondary_ = view_common::WithId(new QComboBox(face), "221");
  for (QComboBox* list : {primary_, secondary_})
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

  auto* first = view_common::WithId(new QRadioButton(QStringLiteral("Retrive first IP address;"), face), "203");
  auto* filtered =
      view_common::WithId(new QRadioButton(QStringLiteral("Retrieve the IP using this filter:"), face), "204");
  auto* fixed = view_common::WithId(new QRadioButton(QStringLiteral("User specify IP and mask address:"), face), "206");
  mode_ = new QButtonGroup(face);
  // Button ids are the mode values themselves, so checkedId() gives the mode to store and
  // button(mode) finds the one to check.
  mode_->addButton(first, kLocalFirstAddress);
  mode_->addButton(filtered, kLocalFilteredAddress);
  mode_->addButton(fixed, kLocalFixedAddress);

  auto* addressLabel = new QLabel(QStringLiteral("IP:"), face);
  address_ = view_common::WithId(new view_common::IpAddressEdit(face), "218");
  addressLabel->setBuddy(address_);
  auto* maskLabel = new QLabel(QStringLiteral("Mask:"), face);
  mask_ = view_common::WithId(new view_common::IpAddressEdit(face), "219");
  maskLabel->setBuddy(mask_);
  addIfMissing_ =
      view_common::WithId(new QCheckBox(QStringLiteral("if not present, add it to the interface;"), face), "211");
  filter_ = view_common::WithId(new QLineEdit(face), "205");

  int row = 0;
  grid->addWidget(primaryLabel, row++, 0, 1, 4);
  grid->addWidget(primary_, row++, 0, 1, 4);
  grid->addWidget(useSecondary_, row++, 0, 1, 4);
  grid->addWidget(secondary_, row++, 0, 1, 4);
  grid->setRowMinimumHeight(row++, 6);
  grid->addWidget(first, row++, 0, 1, 4);
  grid->addWidget(filtered, row, 0, 1, 2);
  grid->addWidget(filter_, row++, 2, 1, 2);
  grid->addWidget(fixed, row++, 0, 1, 4);
  grid->addWidget(addressLabel, row, 0, Qt::AlignRight);
  grid->addWidget(address_, row, 1);
  grid->addWidget(maskLabel, row, 2, Qt::AlignRight);
  grid->addWidget(mask_, row++, 3);
  grid->addWidget(addIfMissing_, row++, 1, 1, 3);
  // The empty last row takes the spare height and columns 1 and 3 take the spare width, so the
  // controls stay at the top and the edits widen.
  grid->setRowStretch(row, 1);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);

  // Only what the administrator does re-checks "add if missing"; settings put in place do not.
  QObject::connect(primary_, &QComboBox::activated, face, [this] { UpdateAddIfMissing(); });
  QObject::connect(secondary_, &QComboBox::activated, face, [this] { UpdateAddIfMissing(); });
  QObject::connect(useSecondary_, &QCheckBox::clicked, face, [this] { UpdateAddIfMissing(); });

  filter_->setText(QString::fromLatin1(kDefaultFilter));
  ApplySettings();
  return face;
}

void LocalView::ApplySettings() {
  // button() gives null for a mode with no radio, so an unknown stored mode leaves the radios as
  // they are while settings_ keeps it.
  if (QAbstractButton* button = mode_->button(settings_.mode)) button->setChecked(true);
  address_->SetNetworkOrderAddress(settings_.fixedAddress);
  mask_->SetNetworkOrderAddress(settings_.fixedMask);
  addIfMissing_->setChecked(settings_.addIfMissing);
  useSecondary_->setChecked(settings_.useSecondary);
  // With both MACs empty the lists keep whatever selection they have. Otherwise each list is
  // pointed at its kept MAC; one not yet listed clears that list's choice until
  // InterfaceListArrived selects it again.
  if (!settings_.primaryMac.empty() || !settings_.secondaryMac.empty()) SelectKeptInterfaces();
}

void LocalView::SelectKeptInterfaces() {
  SelectMac(primary_, settings_.primaryMac);
  SelectMac(secondary_, settings_.secondaryMac);
}

void LocalView::UpdateAddIfMissing() {
  const auto hasPhysicalAddress = [](const QComboBox* list) {
    // A list with no choice counts as allowed; only an entry whose MAC text is "00" blocks the
    // option.
    return list->currentIndex() < 0 || SelectedMac(list) != QLatin1String(kNoPhysicalAddress);
  };
  // The secondary list matters only while its checkbox is ticked. For example, a primary of "00"
  // gives false, so "add if missing" is unticked and greyed out.
  const bool allowed = hasPhysicalAddress(primary_) && (!useSecondary_->isChecked() || hasPhysicalAddress(secondary_));
  // The box is unticked before it is disabled, so a later allowed choice enables it again but
  // leaves it unticked.
  if (!allowed) addIfMissing_->setChecked(false);
  addIfMissing_->setEnabled(allowed);
}

// The fixed address and its mask are stored as they are typed: a half-typed one (an octet over
// 255) is named, never cut to an address that was not meant.
bool LocalView::FaceComplete() {
  QWidget* face = Face();
  // && stops at a failed address, so the mask is checked only once the address is whole.
  return view_common::AddressTypedWhole(*address_, QStringLiteral("IP:"), face) &&
         view_common::AddressTypedWhole(*mask_, QStringLiteral("Mask:"), face);
}

bool LocalView::DataFromFace(plugins::Variant& out) {
  Face();
  // An interface list without a selection keeps the interface the settings name.
  if (primary_->currentIndex() >= 0)
    settings_.primaryMac = view_common::RecordText(SelectedMac(primary_), kLocalMaxMacText);
  if (secondary_->currentIndex() >= 0)
    settings_.secondaryMac = view_common::RecordText(SelectedMac(secondary_), kLocalMaxMacText);
  // checkedId() is -1 when no radio is checked, and the stored mode then stays.
  if (mode_->checkedId() >= 0) settings_.mode = static_cast<uint16_t>(mode_->checkedId());
  settings_.addIfMissing = addIfMissing_->isChecked();
  settings_.useSecondary = useSecondary_->isChecked();
  // Address and mask are taken whatever the mode, so they survive a switch away from the fixed
  // mode.
  settings_.fixedAddress = address_->NetworkOrderAddress();
  settings_.fixedMask = mask_->NetworkOrderAddress();
  settings_.filter = view_common::EditText(filter_, kLocalMaxFilterText);
  // Always true: the face itself never refuses, and the address checks live in FaceComplete.
  out = plugins::SettingsToVariant(WriteLocalSettings(settings_));
  return true;
}

void LocalView::DataToFace(std::span<const uint8_t> record) {
  Face();
  auto read = ReadLocalSettings(record);
  if (!read) return;  // a record cut short changes nothing
  // A record without a filter leaves the one the face shows.
  if (!read->filter.empty()) view_common::SetEditText(filter_, read->filter);
  // settings_ is replaced whole, MACs included, even when the lists do not hold them yet.
  settings_ = std::move(*read);
  ApplySettings();
}

void LocalView::HostAttached() {
  Face();
  // The list comes back later, through InterfaceListArrived.
  Host()->RequestInterfaceList(this);
}

void LocalView::InterfaceListArrived(std::string_view text) {
  Face();
  std::vector<view_common::ComboItem> interfaces;
  size_t start = 0;
  // Using <= reads a last line that has no newline. After a final newline, start equals the size,
  // the empty line is skipped and start passes the size. For example, "eth0\t0200\n" (10 bytes)
  // gives one line, then start becomes 11 and the loop ends.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    // "description<TAB>MAC"; a line without a tab names the interface and its MAC alike.
    const size_t tab = line.find('\t');
    // substr(0, npos) is the whole line, so without a tab the name is the line itself.
    const QString name = view_common::FaceText(line.substr(0, tab));
    const QString mac = view_common::FaceText(tab == std::string_view::npos ? line : line.substr(tab + 1));
    interfaces.push_back({name, mac});
  }
  // Lists start without a choice; the kept interfaces are chosen again.
  view_common::SetComboItems(primary_, interfaces, view_common::ListOrder::AsAdded);
  // interfaces is moved here, so this call must come after the primary list has been filled from
  // it.
  view_common::SetComboItems(secondary_, std::move(interfaces), view_common::ListOrder::Caseless);
  if (!settings_.primaryMac.empty() || !settings_.secondaryMac.empty()) SelectKeptInterfaces();
}

com::HRESULT CreateLocalView(const com::Guid& iid, void** out) { return com::CreateComObject<LocalView>(iid, out); }

}  // namespace velmora::source
