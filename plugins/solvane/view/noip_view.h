#pragma once
// The view of No-IP: two lists, hosts and groups, filled from one edit. The radio buttons
// "Hostname;" and "Group;" say which list "Add" and "Delete" work on; choosing an entry of a list
// copies it into the edit and checks that list's radio button. Both lists keep the order in which
// entries were added.

#include "plugins/view_common/plugin_view.h"

class QLineEdit;
class QListWidget;
class QRadioButton;

namespace velmora::solvane {

class NoIpView final : public view_common::PluginView {
 public:
  NoIpView();

 protected:
  QWidget* CreateFace() override;
  bool DataFromFace(plugins::Variant& out) override;
  void DataToFace(std::span<const uint8_t> record) override;

 private:
  void Add();
  void Delete();
  // The list that the checked radio button names; null when none is checked.
  QListWidget* ChosenList() const;

  QRadioButton* hostChoice_ = nullptr;
  QRadioButton* groupChoice_ = nullptr;
  QLineEdit* entry_ = nullptr;
  QListWidget* hosts_ = nullptr;
  QListWidget* groups_ = nullptr;
  QLineEdit* user_ = nullptr;
  QLineEdit* password_ = nullptr;
};

}  // namespace velmora::solvane
