/*
 * Edits the SNMP record through three boxes: the agent and its community, one object fetched by
 * OID with GET or GET_NEXT, and a MIB-II lookup of an interface by index, MAC or description.
 * Three exclusive button groups hold the method, the request and the selector, and each button's
 * id is the value the record stores. DataFromFace builds a new SnmpSettings holding only the
 * fields the chosen method and selector use, and fails on an index out of range. FaceComplete
 * checks that index only while it is in use. DataToFace shows every field of the record whatever
 * the mode.
 */
#include "plugins/source/view/snmp_view.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "plugins/common/plugin_ids.h"
#include "plugins/source/settings/snmp_settings.h"
#include "plugins/source/source_classes.h"
#include "plugins/view_common/control_id.h"
#include "plugins/view_common/face_text.h"
#include "plugins/view_common/typed_value.h"

namespace velmora::source {

namespace {

// The record holds five texts of up to 259 bytes and four integers.
const view_common::ViewDescription kDescription{
    "SNMP IP Detection", plugins::kSourceSnmp, 1, plugins::kLeastDetectionInterval, kISnmpViewIid, 2048};
// Shared by the radio button and FaceComplete's message, so both name the field alike.
constexpr const char* kEntryLabel = "Interface index:";

std::string Text(const QLineEdit* edit) { return view_common::EditText(edit, kSnmpMaxText); }

// button() gives null for an id with no radio, which leaves the group as it was. The groups are
// exclusive, so checking one button unchecks the rest.
void Check(QButtonGroup* group, uint32_t id) {
  if (QAbstractButton* button = group->button(static_cast<int>(id))) button->setChecked(true);
}

}  // namespace

SnmpView::SnmpView() : PluginView(kDescription) {}

QWidget* SnmpView::CreateFace() {
  auto* face = new QWidget;
  auto* column = new QVBoxLayout(face);

  // The agent.
  auto* agentFrame = new QGroupBox(face);
  auto* agentGrid = new QGridLayout(agentFrame);
  auto* agentLabel = new QLabel(QStringLiteral("SNMP agent address:"), agentFrame);
  agent_ = view_common::WithId(new QLineEdit(agentFrame), "205");
  agentLabel->setBuddy(agent_);
  auto* communityLabel = new QLabel(QStringLiteral("SNMP agent community string:"), agentFrame);
  community_ = view_common::WithId(new QLineEdit(agentFrame), "208");
  communityLabel->setBuddy(community_);
  agentGrid->addWidget(agentLabel, 0, 0);
  agentGrid->addWidget(agent_, 0, 1);
  agentGrid->addWidget(communityLabel, 1, 0);
  agentGrid->addWidget(community_, 1, 1);

  // One object by its OID.
  auto* oidFrame = new QGroupBox(face);
  auto* oidGrid = new QGridLayout(oidFrame);
  auto* byOid = view_common::WithId(
      new QRadioButton(QStringLiteral("String representation of the object identifier (OID):"), oidFrame), "203");
  oid_ = view_common::WithId(new QLineEdit(oidFrame), "209");
  auto* get = view_common::WithId(new QRadioButton(QStringLiteral("GET;"), oidFrame), "206");
  auto* getNext = view_common::WithId(new QRadioButton(QStringLiteral("GET_NEXT."), oidFrame), "207");
  oidGrid->addWidget(byOid, 0, 0, 1, 3);
  oidGrid->addWidget(oid_, 1, 0, 1, 3);
  oidGrid->addWidget(get, 2, 0);
  oidGrid->addWidget(getNext, 2, 1);
  oidGrid->setColumnStretch(2, 1);

  // A router interface through the MIB-II tables.
  auto* mibFrame = new QGroupBox(face);
  auto* mibGrid = new QGridLayout(mibFrame);
  auto* byMib = view_common::WithId(new QRadioButton(QStringLiteral("Use MIB-II:"), mibFrame), "204");
  auto* byEntry = view_common::WithId(new QRadioButton(QString::fromLatin1(kEntryLabel), mibFrame), "212");
  entryNumber_ = view_common::WithId(new QLineEdit(mibFrame), "210");
  entryNumber_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), entryNumber_));
  auto* byMac = view_common::WithId(new QRadioButton(QStringLiteral("Interface MAC address:"), mibFrame), "213");
  mac_ = view_common::WithId(new QLineEdit(mibFrame), "214");
  auto* byDescription =
      view_common::WithId(new QRadioButton(QStringLiteral("Interface description:"), mibFrame), "215");
  description_ = view_common::WithId(new QLineEdit(mibFrame), "216");
  // The selectors stand indented under the method they belong to.
  mibGrid->addWidget(byMib, 0, 0, 1, 3);
  mibGrid->addWidget(byEntry, 1, 1);
  mibGrid->addWidget(entryNumber_, 1, 2);
  mibGrid->addWidget(byMac, 2, 1);
  mibGrid->addWidget(mac_, 2, 2);
  mibGrid->addWidget(byDescription, 3, 1);
  mibGrid->addWidget(description_, 3, 2);
  // The empty 12-pixel column 0 indents the selectors under "Use MIB-II:".
  mibGrid->setColumnMinimumWidth(0, 12);
  mibGrid->setColumnStretch(2, 1);

  column->addWidget(agentFrame);
  column->addWidget(oidFrame);
  column->addWidget(mibFrame);
  column->addStretch(1);

  // Each choice is a group of its own: the method, the request, and the interface selector.
  mode_ = new QButtonGroup(face);
  // Ids are the record's own values, so checkedId() and button(id) need no translation.
  mode_->addButton(byOid, kSnmpObjectByOid);
  mode_->addButton(byMib, kSnmpMib2Lookup);
  request_ = new QButtonGroup(face);
  request_->addButton(get, kSnmpGet);
  request_->addButton(getNext, kSnmpGetNext);
  selector_ = new QButtonGroup(face);
  selector_->addButton(byEntry, kSnmpByEntryNumber);
  selector_->addButton(byMac, kSnmpByMac);
  selector_->addButton(byDescription, kSnmpByDescription);

  return face;
}

bool SnmpView::DataFromFace(plugins::Variant& out) {
  Face();
  // A fresh record: fields of the methods not chosen keep their defaults, so an OID typed but not
  // selected is not stored.
  SnmpSettings s;
  s.agent = Text(agent_);
  s.community = Text(community_);
  // With neither method checked, only the agent and community are filled.
  if (mode_->checkedId() == kSnmpObjectByOid) {
    s.mode = kSnmpObjectByOid;
    s.oid = Text(oid_);
    // The OID always starts with a dot: "1.3.6" becomes ".1.3.6", and an empty one becomes ".".
    if (!s.oid.starts_with('.')) s.oid.insert(0, 1, '.');
    // Only GET_NEXT is written explicitly; GET or no choice leaves the default request.
    if (request_->checkedId() == kSnmpGetNext) s.request = kSnmpGetNext;
  } else if (mode_->checkedId() == kSnmpMib2Lookup) {
    s.mode = kSnmpMib2Lookup;
    switch (selector_->checkedId()) {
      case kSnmpByEntryNumber:
        s.selector = kSnmpByEntryNumber;
        // A value outside kFromOneRange fails the whole DataFromFace, not just this field.
        // FaceComplete checks this field against the same range.
        if (const auto entry = view_common::NumberInRange(entryNumber_->text(), plugins::kFromOneRange)) {
          s.entryNumber = static_cast<int32_t>(*entry);
        } else {
          return false;  // an index the record cannot take as typed gives no record
        }
        break;
      case kSnmpByMac:
        s.selector = kSnmpByMac;
        s.mac = Text(mac_);
        break;
      case kSnmpByDescription:
        s.selector = kSnmpByDescription;
        s.description = Text(description_);
        break;
      // With no selector checked, only the mode is set and no interface text is stored.
      default:
        break;
    }
  }
  out = plugins::SettingsToVariant(WriteSnmpSettings(s));
  return true;
}

bool SnmpView::ByEntryNumber() const {
  return mode_->checkedId() == kSnmpMib2Lookup && selector_->checkedId() == kSnmpByEntryNumber;
}

bool SnmpView::FaceComplete() {
  QWidget* face = Face();
  // Only the MIB-II lookup by index needs a typed value; every other choice is complete as it
  // stands.
  return !ByEntryNumber() ||
         view_common::TypedNumber(*entryNumber_, QString::fromLatin1(kEntryLabel), plugins::kFromOneRange, face);
}

void SnmpView::DataToFace(std::span<const uint8_t> record) {
  Face();
  const auto s = ReadSnmpSettings(record);
  if (!s) return;  // a record cut short changes nothing
  view_common::SetEditText(agent_, s->agent);
  view_common::SetEditText(community_, s->community);
  // Every text is shown whatever the mode, so fields of unchosen methods show the record's values
  // too.
  view_common::SetEditText(oid_, s->oid);
  view_common::SetEditText(mac_, s->mac);
  view_common::SetEditText(description_, s->description);
  Check(mode_, s->mode);
  Check(request_, s->request);
  Check(selector_, s->selector);
  // The index is shown as a number even when another selector is chosen; a stored -4 shows as
  // "-4".
  entryNumber_->setText(QString::number(s->entryNumber));
}

com::HRESULT CreateSnmpView(const com::Guid& iid, void** out) { return com::CreateComObject<SnmpView>(iid, out); }

}  // namespace velmora::source
