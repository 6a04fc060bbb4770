#pragma once
// A provider view stated as facts: its description, the controls of its face in face order,
// each bound to a member of the provider's settings, and the record code its worker uses. The
// view fills the face from a record and builds a record from the face through those bindings:
//
//   const views::ProviderFacts<FooSettings> kFoo{
//       {"Foo", plugins::kFoo, 1, 0, kIFooIid, 1024},
//       {{.kind = views::FieldKind::List, .id = "207", .label = "Hostname:", .list = &FooSettings::hosts,
//         .listIds = &kHostListIds},
//        {.kind = views::FieldKind::Edit, .id = "202", .label = "Username:", .text = &FooSettings::user}, ...},
//       ReadFooSettings, WriteFooSettings};
//   HRESULT CreateFooView(const com::Guid& iid, void** out) { return views::CreateProviderView<kFoo>(iid, out); }
//
// GetData writes the settings as the face shows them (a text at most 255 bytes, a check box 1 or
// 0, a radio's value when it is checked, a list in its order); SetData shows a record's settings
// (adding its list items to those listed, checking the radio of the record's value only) and
// changes nothing for a record cut short.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include "plugins/common/settings_record.h"
#include "plugins/view_common/face_text.h"
#include "plugins/view_common/plugin_view.h"
#include "plugins/view_common/provider_face.h"

namespace velmora::views {

enum class FieldKind {
  Edit,        // `text`
  Digits,      // `text`, digits only
  Password,    // `text`, hidden
  Check,       // `flag`
  Radio,       // `choice` takes `value` when the button is checked
  RadioLabel,  // a Radio that labels the edit after it
  List,        // `list`, a host-list group with the ids `listIds`; `label` labels its edit
};

template <typename Settings>
struct FaceField {
  FieldKind kind;
  const char* id;
  const char* label = nullptr;  // an edit's label, or a check box's or radio button's text
  std::string Settings::*text = nullptr;
  bool Settings::*flag = nullptr;
  uint32_t Settings::*choice = nullptr;
  std::vector<std::string> Settings::*list = nullptr;
  uint32_t value = 0;  // Radio
  // A text that the record holds only while `onlyWhen` has the value `onlyWhenValue`.
  uint32_t Settings::*onlyWhen = nullptr;
  uint32_t onlyWhenValue = 0;
  const char* initialText = nullptr;  // what an edit holds when the face is made
  bool initiallyChecked = false;      // a radio button checked when the face is made
  const HostListIds* listIds = nullptr;
  ListOrder listOrder = ListOrder::Caseless;
};

// Short forms of the common fields.
template <typename Settings>
FaceField<Settings> EditField(const char* id, const char* label, std::string Settings::*text,
                              FieldKind kind = FieldKind::Edit) {
  return {.kind = kind, .id = id, .label = label, .text = text};
}
template <typename Settings>
FaceField<Settings> CheckField(const char* id, const char* text, bool Settings::*flag) {
  return {.kind = FieldKind::Check, .id = id, .label = text, .flag = flag};
}
template <typename Settings>
FaceField<Settings> ListField(const HostListIds& ids, const char* label, std::vector<std::string> Settings::*list) {
  return {.kind = FieldKind::List, .id = ids.list, .label = label, .list = list, .listIds = &ids};
}

template <typename Settings>
struct ProviderFacts {
  using SettingsType = Settings;
  ViewDescription description;
  std::vector<FaceField<Settings>> fields;
  bool (*read)(plugins::SettingsReader&, Settings&);
  void (*write)(plugins::SettingsWriter&, const Settings&);
};

template <typename Settings>
class ProviderView final : public PluginView {
 public:
  explicit ProviderView(const ProviderFacts<Settings>& facts) : PluginView(facts.description), facts_(facts) {}

 protected:
  QWidget* CreateFace() override {
    auto* face = new QWidget;
    FaceBuilder builder(face);
    controls_.clear();
    lists_.clear();
    for (const FaceField<Settings>& field : facts_.fields) {
      Control control;
      switch (field.kind) {
        case FieldKind::Edit:
        case FieldKind::Digits:
        case FieldKind::Password:
          control.edit = builder.Edit(field.label, field.id, EditKindOf(field.kind));
          if (field.initialText) control.edit->setText(QString::fromLatin1(field.initialText));
          break;
        case FieldKind::Check: control.check = builder.Check(field.label, field.id); break;
        case FieldKind::Radio:
        case FieldKind::RadioLabel:
          control.radio = field.kind == FieldKind::Radio ? builder.Radio(field.label, field.id)
                                                         : builder.RadioLabel(field.label, field.id);
          control.radio->setChecked(field.initiallyChecked);
          break;
        case FieldKind::List:
          lists_.push_back(builder.Hosts(field.label, *field.listIds, field.listOrder));
          control.list = lists_.back().get();
          break;
      }
      controls_.push_back(control);
    }
    builder.Finish();
    return face;
  }

  bool DataFromFace(plugins::Variant& out) override {
    Face();
    Settings settings;
    // Choices first: they decide which of the texts that depend on them the record takes.
    for (size_t i = 0; i < facts_.fields.size(); ++i) {
      const FaceField<Settings>& field = facts_.fields[i];
      const Control& control = controls_[i];
      if (control.check) settings.*field.flag = control.check->isChecked();
      if (control.radio && control.radio->isChecked()) settings.*field.choice = field.value;
      if (control.list) settings.*field.list = control.list->Items();
    }
    for (size_t i = 0; i < facts_.fields.size(); ++i) {
      const FaceField<Settings>& field = facts_.fields[i];
      if (controls_[i].edit && Holds(settings, field)) settings.*field.text = EditText(controls_[i].edit);
    }
    plugins::SettingsWriter record;
    facts_.write(record, settings);
    out = record.TakeVariant();
    return true;
  }

  void DataToFace(std::span<const uint8_t> bytes) override {
    Face();
    Settings settings;
    plugins::SettingsReader record(bytes);
    if (!facts_.read(record, settings)) return;
    for (size_t i = 0; i < facts_.fields.size(); ++i) {
      const FaceField<Settings>& field = facts_.fields[i];
      const Control& control = controls_[i];
      if (control.edit && Holds(settings, field)) SetEditText(control.edit, settings.*field.text);
      if (control.check) control.check->setChecked(settings.*field.flag);
      if (control.radio && settings.*field.choice == field.value) control.radio->setChecked(true);
      if (control.list)
        for (const std::string& item : settings.*field.list) control.list->AddItem(item);
    }
  }

 private:
  struct Control {
    QLineEdit* edit = nullptr;
    QCheckBox* check = nullptr;
    QRadioButton* radio = nullptr;
    HostList* list = nullptr;
  };

  static EditKind EditKindOf(FieldKind kind) {
    if (kind == FieldKind::Digits) return EditKind::Digits;
    if (kind == FieldKind::Password) return EditKind::Password;
    return EditKind::Plain;
  }

  static bool Holds(const Settings& settings, const FaceField<Settings>& field) {
    return !field.onlyWhen || settings.*field.onlyWhen == field.onlyWhenValue;
  }

  const ProviderFacts<Settings>& facts_;
  std::vector<Control> controls_;
  std::vector<std::unique_ptr<HostList>> lists_;
};

// The creation function of the view class stated by `Facts` (an object that outlives the module's
// views, such as a constant of the module).
template <const auto& Facts>
com::HRESULT CreateProviderView(const com::Guid& iid, void** out) {
  using Settings = typename std::remove_cvref_t<decltype(Facts)>::SettingsType;
  return com::CreateComObject<ProviderView<Settings>>(iid, out, Facts);
}

}  // namespace velmora::views
