#pragma once
// "Accounts": names a dynamic-DNS account, picks its provider among the update views, has the
// provider's view configure it, and picks the IP detection method whose address it publishes.
// Works on its own copy of the account's record.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/records/ddns_account_fields.h"

class QComboBox;
class QLineEdit;

namespace velmora::tessaly {

class ViewPicker;

inline constexpr const char* kAccountNotConfigured = "[Account is not configured]";

// The IP detection methods' list text: name, TAB, decimal id per line (the sheet's
// MethodListText).
using MethodListSource = std::function<std::string()>;

struct ListedMethod {
  QString name;
  uint32_t id;
};
// The methods of a list text: lines split at line feeds, empty lines and lines without a tab
// skipped, the name before the first tab and the id after it read as a decimal number.
std::vector<ListedMethod> ParseMethodList(std::string_view text);

class AccountDialog : public QDialog {
 public:
  AccountDialog(records::DdnsAccountFields record, bool modify, const MethodListSource& methods,
                QWidget* parent = nullptr);

  const records::DdnsAccountFields& Record() const { return record_; }
  ViewPicker& Picker() { return *picker_; }

 private:
  void OnOk();

  records::DdnsAccountFields record_;
  std::vector<uint32_t> methodIds_;  // in the order of combo 1018
  ViewPicker* picker_;
  QLineEdit* name_;
  QComboBox* methods_;
};

}  // namespace velmora::tessaly
