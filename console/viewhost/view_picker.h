#pragma once
// The "pick a view and configure it" part of the IP detection, notification and account
// dialogs: the plug-in combo (1000) over the views the installation lists for one kind, the
// state text (1019) and "Configure..." (1001). Choosing a view enables "Configure..." when the
// view needs configuring and says whether the edited item is configured for it; "Configure..."
// hosts the chosen view in the method configuration dialog over the item's settings. The picker
// is a form: the combo's row, the rows a dialog adds (above the combo or below it), then the
// state line.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "console/viewhost/method_config_dialog.h"
#include "console/viewhost/view_descriptor.h"
#include "protocol/records/byte_string.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;

namespace velmora::tessaly {

inline constexpr const char* kMethodConfigured = "[Method is configured]";
inline constexpr const char* kMethodNotConfigured = "[Method is not configured]";

// The item a dialog edits, as far as choosing and configuring its view goes; the dialog owns
// both fields.
struct PickedItem {
  records::ByteString& settings;
  const uint32_t& pluginId;
};

class ViewPicker : public QWidget {
 public:
  // `stateAtStart`: the state text until a view is chosen; `comboLabel`: the combo's label (none:
  // the combo spans the form).
  ViewPicker(ViewKind kind, PickedItem item, const QString& stateAtStart, const QString& comboLabel, QWidget* parent);

  // Fills the combo as EnumerateViews decides and chooses; `byName` sorts the views by their
  // names, keeping the chosen one.
  void Offer(bool modify, const std::function<bool(const QString&)>& listedByPage, bool byName = false);
  // Runs when a view is chosen (also by Offer), after the picker's own controls changed.
  void OnChosen(std::function<void(const ViewDescriptor&)> handler) { chosen_ = std::move(handler); }
  // Where a local-interface view hosted by Configure gets the interface list.
  void SetInterfaces(InterfaceListSource interfaces) { interfaces_ = std::move(interfaces); }

  const ViewDescriptor* Chosen() const;
  QString ChosenText() const;
  // Whether the item holds settings and they were made for the chosen view.
  bool ConfiguredForChosen() const;
  // Configure: hosts the chosen view; true when its settings were taken.
  bool Configure();

  // A row of the dialog's own above the combo, or between the combo and the state line.
  void AddRowAbove(const QString& label, QWidget* field);
  void AddRow(const QString& label, QWidget* field);
  QComboBox& Combo() { return *combo_; }
  QPushButton& ConfigureButton() { return *configure_; }

 private:
  void ShowChosen();

  ViewKind kind_;
  PickedItem item_;
  std::vector<ViewDescriptor> views_;  // in combo order
  std::function<void(const ViewDescriptor&)> chosen_;
  InterfaceListSource interfaces_;
  QFormLayout* form_;
  QComboBox* combo_;
  QLabel* state_;
  QPushButton* configure_;
};

}  // namespace velmora::tessaly
