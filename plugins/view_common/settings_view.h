#pragma once
// A provider view stated as facts over the record code its worker uses: the view's description,
// the controls of its face in face order, each bound to a member of the settings, the face's
// style, and the record code (by default that of a settings struct with a Visit member,
// plugins/common/settings_fields.h). SetData shows a record through those bindings, GetData
// builds the record from the face:
//
//   const view_common::ViewFacts<FooSettings> kFoo{
//       {"Foo", plugins::kFoo, 1, 0, kIFooIid, 1024},
//       {view_common::HostsField(kFooListIds, "Hostname:", &FooSettings::hosts),
//        view_common::TextField("202", "Username:", &FooSettings::user),
//        view_common::TextField("203", "Password:", &FooSettings::password, view_common::Echo::Hidden)}};
//   com::HRESULT CreateFooView(const com::Guid& iid, void** out) {
//     return view_common::CreateSettingsView(kFoo, iid, out);
//   }
//
// GetData starts from the settings' defaults: a text is at most 255 bytes, a check box is 1 or 0,
// radio buttons give the value of the checked one (the default when none is), a list its items in
// its order; a text that holds only while a choice has a value is taken only then. SetData adds a
// record's list items to those listed, checks only the radio button of the record's value, and
// changes nothing for a record cut short.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include "plugins/common/settings_fields.h"
#include "plugins/view_common/face_text.h"
#include "plugins/view_common/host_list.h"
#include "plugins/view_common/plugin_view.h"
#include "plugins/view_common/settings_face.h"
#include "plugins/view_common/typed_value.h"

namespace velmora::view_common {

// A drop-down row: its text, and the option bit it stands for (option lists only).
struct DropDownRow {
  const char* text;
  uint32_t bit = 0;
};

template <typename Settings>
struct Field {
  ControlKind kind;
  const char* id;
  const char* label = nullptr;  // an edit's label, a check box's or radio button's text
  const char* tip = nullptr;    // what the label's tooltip adds
  Echo echo = Echo::Shown;
  std::string Settings::*text = nullptr;               // Text, DigitsText, EditableCombo, DropDownText
  uint32_t Settings::*number = nullptr;                // Number, Choice, ChoiceLabel, DropDownOptions
  NumberRange range{0, 0};                             // Number: what may be typed
  bool Settings::*flag = nullptr;                      // Check
  std::vector<std::string> Settings::*list = nullptr;  // Hosts
  uint32_t value = 0;                                  // Choice, ChoiceLabel: the value of this radio button
  std::vector<DropDownRow> rows;                       // drop-downs
  const HostListIds* listIds = nullptr;                // Hosts
  ListOrder order = ListOrder::Caseless;               // Hosts
  // A text that the record holds only while `onlyWhen` has the value `onlyWhenValue`.
  uint32_t Settings::*onlyWhen = nullptr;
  uint32_t onlyWhenValue = 0;
  const char* initialText = nullptr;  // what an edit holds when the face is made
  bool initiallyChecked = false;      // a radio button checked when the face is made
};

// An edit bound to a text.
template <typename Settings>
Field<Settings> TextField(const char* id, const char* label, std::string Settings::*text, Echo echo = Echo::Shown,
                          const char* tip = nullptr) {
  return {.kind = ControlKind::Text, .id = id, .label = label, .tip = tip, .echo = echo, .text = text};
}
// A digits-only edit bound to a text.
template <typename Settings>
Field<Settings> DigitsField(const char* id, const char* label, std::string Settings::*text) {
  return {.kind = ControlKind::DigitsText, .id = id, .label = label, .text = text};
}
// A digits-only edit bound to a number, taken as typed when it lies in `range` (typed_value.h).
template <typename Settings>
Field<Settings> NumberField(const char* id, const char* label, uint32_t Settings::*number, NumberRange range) {
  return {.kind = ControlKind::Number, .id = id, .label = label, .number = number, .range = range};
}
template <typename Settings>
Field<Settings> CheckField(const char* id, const char* text, bool Settings::*flag) {
  return {.kind = ControlKind::Check, .id = id, .label = text, .flag = flag};
}
// One radio button of the group bound to `number`: checked, it gives `value`.
template <typename Settings>
Field<Settings> ChoiceField(const char* id, const char* text, uint32_t Settings::*number, uint32_t value) {
  return {.kind = ControlKind::Choice, .id = id, .label = text, .number = number, .value = value};
}
// A drop-down with an edit field and no rows; the text is its edit text.
template <typename Settings>
Field<Settings> EditableComboField(const char* id, const char* label, std::string Settings::*text) {
  return {.kind = ControlKind::EditableCombo, .id = id, .label = label, .text = text};
}
// A drop-down list whose shown text is the text (empty while no row is chosen); a record's text
// chooses the first row that begins with it, ignoring case.
template <typename Settings>
Field<Settings> DropDownTextField(const char* id, const char* label, std::string Settings::*text,
                                  std::vector<DropDownRow> rows) {
  return {.kind = ControlKind::DropDownText, .id = id, .label = label, .text = text, .rows = std::move(rows)};
}
// A drop-down list of option bits: the chosen row's bit, the first row's when none is chosen; a
// record's options choose the first row whose bit they hold, and no row when they hold none.
template <typename Settings>
Field<Settings> DropDownOptionsField(const char* id, const char* label, uint32_t Settings::*number,
                                     std::vector<DropDownRow> rows) {
  return {.kind = ControlKind::DropDownOptions, .id = id, .label = label, .number = number, .rows = std::move(rows)};
}
// The host-list group: edit labelled `label`, "Add", "Delete" and the list box.
template <typename Settings>
Field<Settings> HostsField(const HostListIds& ids, const char* label, std::vector<std::string> Settings::*list,
                           ListOrder order = ListOrder::Caseless) {
  return {.kind = ControlKind::Hosts, .id = ids.list, .label = label, .list = list, .listIds = &ids, .order = order};
}

// How a view's settings travel as a record: the worker's own reading and writing code.
template <typename Settings>
struct RecordCode {
  bool (*read)(plugins::SettingsReader&, Settings&);
  void (*write)(plugins::SettingsWriter&, const Settings&);
};

template <typename Settings>
struct ViewFacts {
  ViewDescription description;
  std::vector<Field<Settings>> fields;
  FaceStyle style = FaceStyle::Dialog;
  RecordCode<Settings> record{plugins::ReadFields<Settings>, plugins::WriteFields<Settings>};
};

template <typename Settings>
class SettingsView final : public PluginView {
 public:
  explicit SettingsView(const ViewFacts<Settings>& facts) : PluginView(facts.description), facts_(facts) {}

 protected:
  QWidget* CreateFace() override {
    SettingsFace face(facts_.style);
    controls_.clear();
    lists_.clear();
    const Field<Settings>* lastChoice = nullptr;
    for (const Field<Settings>& field : facts_.fields) {
      ControlSpec spec{field.kind, field.id,      field.label, field.tip,         field.echo,
                       {},         field.listIds, field.order, field.initialText, field.initiallyChecked};
      for (const DropDownRow& row : field.rows) spec.rows.push_back(row.text);
      // Radio buttons bound to one number form one group, until one bound to another starts its own.
      bool newGroup = false;
      if (IsChoice(field.kind)) {
        newGroup = !lastChoice || lastChoice->number != field.number;
        lastChoice = &field;
      }
      BoundControl control = face.Add(spec, newGroup);
      if (control.hosts) lists_.emplace_back(control.hosts);
      controls_.push_back(control);
    }
    return face.Finish();
  }

  // Every number as typed, or the first that is not named and nothing is taken.
  bool FaceComplete() override {
    QWidget* face = Face();
    for (size_t i = 0; i < facts_.fields.size(); ++i) {
      const Field<Settings>& field = facts_.fields[i];
      if (field.kind != ControlKind::Number) continue;
      if (!TypedNumber(*controls_[i].edit, QString::fromUtf8(field.label), field.range, face)) return false;
    }
    return true;
  }

  bool DataFromFace(plugins::Variant& out) override {
    Face();
    Settings settings{};
    // Texts last: the choices decide which of the texts that depend on them the record takes.
    for (const bool texts : {false, true}) {
      for (size_t i = 0; i < facts_.fields.size(); ++i) {
        const Field<Settings>& field = facts_.fields[i];
        if (IsText(field.kind) == texts && !TakeFromFace(settings, field, controls_[i])) return false;
      }
    }
    plugins::SettingsWriter record;
    facts_.record.write(record, settings);
    out = record.TakeVariant();
    return true;
  }

  void DataToFace(std::span<const uint8_t> bytes) override {
    Face();
    Settings settings{};
    plugins::SettingsReader record(bytes);
    if (!facts_.record.read(record, settings)) return;
    for (size_t i = 0; i < facts_.fields.size(); ++i) {
      const Field<Settings>& field = facts_.fields[i];
      const BoundControl& control = controls_[i];
      switch (field.kind) {
        case ControlKind::Text:
        case ControlKind::DigitsText:
          if (Holds(settings, field)) SetEditText(control.edit, settings.*field.text);
          break;
        case ControlKind::Number:
          control.edit->setText(QString::number(settings.*field.number));
          break;
        case ControlKind::Check: control.button->setChecked(settings.*field.flag); break;
        case ControlKind::Choice:
        case ControlKind::ChoiceLabel:
          if (settings.*field.number == field.value) control.button->setChecked(true);
          break;
        case ControlKind::EditableCombo: control.combo->setEditText(FaceText(settings.*field.text)); break;
        case ControlKind::DropDownText: ChooseRowBeginningWith(control.combo, FaceText(settings.*field.text)); break;
        case ControlKind::DropDownOptions:
          for (size_t row = 0; row < field.rows.size(); ++row) {
            if ((settings.*field.number & field.rows[row].bit) != 0) {
              control.combo->setCurrentIndex(static_cast<int>(row));
              break;
            }
          }
          break;
        case ControlKind::Hosts:
          for (const std::string& item : settings.*field.list) control.hosts->AddItem(item);
          break;
      }
    }
  }

 private:
  static bool IsChoice(ControlKind kind) { return kind == ControlKind::Choice || kind == ControlKind::ChoiceLabel; }
  static bool IsText(ControlKind kind) { return kind == ControlKind::Text || kind == ControlKind::DigitsText; }

  static bool Holds(const Settings& settings, const Field<Settings>& field) {
    return !field.onlyWhen || settings.*field.onlyWhen == field.onlyWhenValue;
  }

  // False for a number outside its field's range: no record is made of it.
  static bool TakeFromFace(Settings& settings, const Field<Settings>& field, const BoundControl& control) {
    switch (field.kind) {
      case ControlKind::Text:
      case ControlKind::DigitsText:
        if (Holds(settings, field)) settings.*field.text = EditText(control.edit);
        break;
      case ControlKind::Number: {
        const auto number = NumberInRange(control.edit->text(), field.range);
        if (!number) return false;
        settings.*field.number = static_cast<uint32_t>(*number);
        break;
      }
      case ControlKind::Check: settings.*field.flag = control.button->isChecked(); break;
      case ControlKind::Choice:
      case ControlKind::ChoiceLabel:
        if (control.button->isChecked()) settings.*field.number = field.value;
        break;
      case ControlKind::EditableCombo:
      case ControlKind::DropDownText: settings.*field.text = RecordText(control.combo->currentText()); break;
      case ControlKind::DropDownOptions: {
        const int row = control.combo->currentIndex();
        settings.*field.number = field.rows.at(row > 0 ? static_cast<size_t>(row) : 0).bit;
        break;
      }
      case ControlKind::Hosts: settings.*field.list = control.hosts->Items(); break;
    }
    return true;
  }

  const ViewFacts<Settings>& facts_;
  std::vector<BoundControl> controls_;
  std::vector<std::unique_ptr<HostList>> lists_;
};

template <typename Settings>
com::HRESULT CreateSettingsView(const ViewFacts<Settings>& facts, const com::Guid& iid, void** out) {
  return com::CreateComObject<SettingsView<Settings>>(iid, out, facts);
}

// The creation function of the view class stated by `Facts` (an object that outlives the
// module's views, such as a constant of the module), for a module's class table.
template <const auto& Facts>
com::HRESULT CreateSettingsView(const com::Guid& iid, void** out) {
  return CreateSettingsView(Facts, iid, out);
}

}  // namespace velmora::view_common
