#pragma once
// The list of hosts (or record ids) that several provider views share: an edit, an "Add" and a
// "Delete" button and a list box. Choosing a list item copies it into the edit; "Add" moves the
// edit's text (at most 255 bytes) into the list when it is not empty; "Delete" removes the chosen
// item. A sorted list keeps its items in the order of a comparison that ignores case, equal
// items in the order they came; duplicates are allowed.

#include <functional>
#include <string>
#include <vector>

#include <QString>

#include "plugins/common/settings_record.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace velmora::view_common {

enum class ListOrder { AsAdded, Caseless };

// The ids of a host-list group: edit, "Add", "Delete", list box.
struct HostListIds {
  const char* edit;
  const char* add;
  const char* remove;
  const char* list;
};

// The row at which `text` joins a list kept in caseless order: after every item that does not
// compare greater. `textAt` gives the text of each of the `count` rows.
int CaselessInsertRow(int count, const std::function<QString(int)>& textAt, const QString& text);

struct ComboItem {
  QString text;
  QString data;  // the item's data (Qt::UserRole)
};
// Replaces a combo box's items in one pass, none of them chosen: in the order given, or in
// caseless order with equal texts in the order given. A list of any length fills at once.
void SetComboItems(QComboBox* combo, std::vector<ComboItem> items, ListOrder order);

class HostList {
 public:
  HostList(QLineEdit* edit, QPushButton* add, QPushButton* remove, QListWidget* list, ListOrder order);

  // Adds an item at its place in the list's order.
  void AddItem(const std::string& text);
  std::vector<std::string> Items() const;

  // The list as a record field (a count, then the texts) and back; reading adds the record's
  // items to those already listed.
  void Write(plugins::SettingsWriter& record, plugins::TextForm form) const;
  bool Read(plugins::SettingsReader& record, plugins::TextForm form);

 private:
  QListWidget* list_;
  ListOrder order_;
};

}  // namespace velmora::view_common
