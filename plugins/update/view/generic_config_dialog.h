#pragma once
// "Generic Configuration": the Generic provider's update URL (host and path, and its query items
// edited one by one), the Basic flag, the token line and the reply rules, with loading and
// saving of these four settings as a .pcf file. The dialog works on its own copies; the view
// takes them back only when the dialog ends with OK.

#include <string>
#include <vector>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace velmora::update {

struct PcfSettings;

class GenericConfigDialog final : public QDialog {
 public:
  // The settings shown; an empty URL shows no host, path or query items.
  GenericConfigDialog(QWidget* parent, const PcfSettings& settings);

  // The committed settings (after OK: what the administrator chose).
  const std::string& Url() const { return url_; }
  bool Basic() const { return basic_; }
  const std::string& Token() const { return token_; }
  const std::vector<std::string>& Rules() const { return rules_; }

  static constexpr const char* kUrlError = "There is an error with your URL!";

 private:
  void Build();
  // Puts the settings into the controls.
  void Refresh();
  void RefreshLater();
  // Takes the controls into the settings; false (keeping the URL as it was) when the URL is not
  // a valid one.
  bool Commit();
  void Accept();
  void Load();
  void Save();
  void QueryItemChosen(int row);
  void AddQueryItem();
  void RuleChosen(int row);
  void AddRule();
  PcfSettings Settings() const;

  std::string url_;
  bool basic_ = false;
  std::string token_;
  std::vector<std::string> rules_;

  QLabel* scheme_ = nullptr;
  QLineEdit* hostAndPath_ = nullptr;  // 201
  QCheckBox* basicCheck_ = nullptr;   // 204
  QLineEdit* key_ = nullptr;          // 202
  QComboBox* value_ = nullptr;        // 216
  QListWidget* queryItems_ = nullptr; // 207
  QLineEdit* pattern_ = nullptr;      // 203
  QComboBox* status_ = nullptr;       // 217
  QListWidget* rulesList_ = nullptr;  // 218
  QLineEdit* tokenEdit_ = nullptr;    // 208
};

}  // namespace velmora::update
