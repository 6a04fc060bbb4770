/*
 * A modal dialog that edits a Generic provider's parsing configuration: an update URL split into a
 * scheme, host-and-path and key=value query items, a Basic-authorization flag, a line token, and
 * pattern=status rules. The constructor copies the settings into url_, basic_, token_ and rules_,
 * and Build creates the controls. Refresh pushes those members into the controls; Commit pulls the
 * controls back into the members and refuses a URL that is too long or that SplitGenericUrl
 * rejects. OK and Save both go through Commit, while Load replaces the members from a .pcf file
 * and schedules a Refresh. Settings returns the members, so it reflects the controls only after a
 * Commit that succeeded.
 */
#include "plugins/update/view/generic_config_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "plugins/update/settings/generic_settings.h"
#include "plugins/update/settings/pcf_file.h"
#include "plugins/update/view/generic_url.h"
#include "plugins/view_common/control_id.h"
#include "plugins/view_common/face_text.h"
#include "plugins/view_common/prompts.h"

namespace velmora::update {

namespace {

constexpr const char* kLoadError = "The file could not be read as a parsing configuration file.";
constexpr const char* kSaveError = "The file could not be saved.";
const QString kHttp = QStringLiteral("http://");
const QString kHttps = QStringLiteral("https://");

// Passes the length explicitly, so the view does not need to end in a zero.
QString Latin1(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// The filters offered by both the Load and Save file pickers.
view_common::FileChoice PcfChoice() {
  return {{QStringLiteral("Parsing Configuration Files (*.pcf)"), QStringLiteral("All Files (*)")},
          QStringLiteral("pcf"),
          QStringLiteral("*.pcf")};
}

// Skips blank rows, so an empty list item never becomes an empty query item or rule.
QStringList NonEmptyItems(const QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i)
    if (!list->item(i)->text().isEmpty()) items << list->item(i)->text();
  return items;
}

// The text before the first "=" and the text after it; false when there is no "=".
bool SplitPair(const QString& item, QString& before, QString& after) {
  // Splits at the first "=" only. For example, "good=a=b" gives "good" and "a=b", and "=x" gives
  // an empty first part.
  const qsizetype equals = item.indexOf(QLatin1Char('='));
  if (equals < 0) return false;
  before = item.left(equals);
  after = item.mid(equals + 1);
  return true;
}

QListWidget* List(QWidget* parent, const char* id) {
  auto* list = view_common::WithId(new QListWidget(parent), id);
  // Single selection keeps at most one chosen row, which RemoveChosen and the row handlers rely
  // on.
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  return list;
}

void RemoveChosen(QListWidget* list) {
  // The current item must also be selected; with no selection, Delete does nothing. takeItem gives
  // up ownership of the item, so it is deleted here.
  if (QListWidgetItem* item = list->currentItem(); item && item->isSelected()) delete list->takeItem(list->row(item));
}

}  // namespace

GenericConfigDialog::GenericConfigDialog(QWidget* parent, const PcfSettings& settings)
    : QDialog(parent), url_(settings.url), basic_(settings.basic), token_(settings.token), rules_(settings.rules) {
  setWindowTitle(QStringLiteral("Generic Configuration"));
  setModal(true);
  Build();
  // Refresh is queued rather than called, so the controls are filled once the event loop next
  // runs, after the constructor has returned.
  RefreshLater();
}

void GenericConfigDialog::Build() {
  auto* column = new QVBoxLayout(this);

  auto* urlGroup = new QGroupBox(QStringLiteral("URL"), this);
  auto* urlGrid = new QGridLayout(urlGroup);
  scheme_ = new QLabel(kHttp, urlGroup);
  hostAndPath_ = view_common::WithId(new QLineEdit(urlGroup), "201");
  basicCheck_ = view_common::WithId(new QCheckBox(QStringLiteral("Use Basic Authorization."), urlGroup), "204");
  auto* keyLabel = new QLabel(QStringLiteral("Key:"), urlGroup);
  key_ = view_common::WithId(new QLineEdit(urlGroup), "202");
  keyLabel->setBuddy(key_);
  auto* valueLabel = new QLabel(QStringLiteral("Value:"), urlGroup);
  value_ = view_common::WithId(new QComboBox(urlGroup), "216");
  value_->setEditable(true);
  // NoInsert keeps typed values out of the placeholder list.
  value_->setInsertPolicy(QComboBox::NoInsert);
  valueLabel->setBuddy(value_);
  queryItems_ = List(urlGroup, "207");
  auto* addItem = view_common::WithId(new QPushButton(QStringLiteral("Add"), urlGroup), "205");
  auto* deleteItem = view_common::WithId(new QPushButton(QStringLiteral("Delete"), urlGroup), "206");
  urlGrid->addWidget(scheme_, 0, 0);
  urlGrid->addWidget(hostAndPath_, 0, 1, 1, 4);
  urlGrid->addWidget(basicCheck_, 1, 0, 1, 5);
  urlGrid->addWidget(keyLabel, 2, 0);
  urlGrid->addWidget(key_, 2, 1);
  urlGrid->addWidget(valueLabel, 2, 2);
  urlGrid->addWidget(value_, 2, 3);
  urlGrid->addWidget(addItem, 2, 4);
  urlGrid->addWidget(queryItems_, 3, 0, 2, 4);
  urlGrid->addWidget(deleteItem, 3, 4, Qt::AlignTop);
  urlGrid->setColumnStretch(1, 1);
  urlGrid->setColumnStretch(3, 1);

  auto* replyGroup = new QGroupBox(QStringLiteral("Response parsing"), this);
  auto* replyGrid = new QGridLayout(replyGroup);
  auto* patternLabel = new QLabel(QStringLiteral("Returned string:"), replyGroup);
  pattern_ = view_common::WithId(new QLineEdit(replyGroup), "203");
  patternLabel->setBuddy(pattern_);
  auto* statusLabel = new QLabel(QStringLiteral("Status:"), replyGroup);
  status_ = view_common::WithId(new QComboBox(replyGroup), "217");
  statusLabel->setBuddy(status_);
  rulesList_ = List(replyGroup, "218");
  auto* addRule = view_common::WithId(new QPushButton(QStringLiteral("Add"), replyGroup), "220");
  auto* deleteRule = view_common::WithId(new QPushButton(QStringLiteral("Delete"), replyGroup), "221");
  auto* tokenLabel = new QLabel(QStringLiteral("Line token:"), replyGroup);
  tokenEdit_ = view_common::WithId(new QLineEdit(replyGroup), "208");
  tokenLabel->setBuddy(tokenEdit_);
  replyGrid->addWidget(patternLabel, 0, 0);
  replyGrid->addWidget(pattern_, 0, 1);
  replyGrid->addWidget(statusLabel, 0, 2);
  replyGrid->addWidget(status_, 0, 3);
  replyGrid->addWidget(addRule, 0, 4);
  replyGrid->addWidget(rulesList_, 1, 0, 2, 4);
  replyGrid->addWidget(deleteRule, 1, 4, Qt::AlignTop);
  replyGrid->addWidget(tokenLabel, 3, 0);
  replyGrid->addWidget(tokenEdit_, 3, 1, 1, 3);
  replyGrid->setColumnStretch(1, 1);

  auto* buttons = new QHBoxLayout;
  auto* load = view_common::WithId(new QPushButton(QStringLiteral("Load..."), this), "215");
  auto* save = view_common::WithId(new QPushButton(QStringLiteral("Save..."), this), "219");
  auto* ok = view_common::WithId(new QPushButton(QStringLiteral("OK"), this), "1");
  auto* cancel = view_common::WithId(new QPushButton(QStringLiteral("Cancel"), this), "2");
  ok->setDefault(true);
  buttons->addWidget(load);
  buttons->addWidget(save);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  column->addWidget(urlGroup);
  column->addWidget(replyGroup);
  column->addLayout(buttons);

  for (const std::string_view placeholder : kGenericPlaceholders) value_->addItem(Latin1(placeholder));
  // Index -1 shows no choice, so both combos start out empty.
  value_->setCurrentIndex(-1);
  for (const GenericStatusWord& word : kGenericStatusWords) status_->addItem(Latin1(word.word));
  status_->setCurrentIndex(-1);

  QWidget* order[] = {hostAndPath_, basicCheck_, key_,     value_,      addItem,    queryItems_, deleteItem,
                      pattern_,     status_,     addRule,  rulesList_,  deleteRule, tokenEdit_,  ok,
                      cancel,       load,        save};
  // Links each widget to the next one in the array: 17 widgets give 16 links.
  for (size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);

  // Choosing a row copies its key and value back into the edit boxes.
  connect(queryItems_, &QListWidget::currentRowChanged, this, [this](int row) { QueryItemChosen(row); });
  connect(addItem, &QPushButton::clicked, this, [this] { AddQueryItem(); });
  connect(deleteItem, &QPushButton::clicked, this, [this] { RemoveChosen(queryItems_); });
  connect(rulesList_, &QListWidget::currentRowChanged, this, [this](int row) { RuleChosen(row); });
  connect(addRule, &QPushButton::clicked, this, [this] { AddRule(); });
  connect(deleteRule, &QPushButton::clicked, this, [this] { RemoveChosen(rulesList_); });
  connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(load, &QPushButton::clicked, this, [this] { Load(); });
  connect(save, &QPushButton::clicked, this, [this] { Save(); });
}

void GenericConfigDialog::RefreshLater() {
  QMetaObject::invokeMethod(this, [this] { Refresh(); }, Qt::QueuedConnection);
}

void GenericConfigDialog::Refresh() {
  // The lists are cleared first, so a second Refresh after Load does not append the items twice.
  queryItems_->clear();
  rulesList_->clear();
  basicCheck_->setChecked(basic_);
  view_common::SetEditText(tokenEdit_, token_);
  for (const std::string& rule : rules_) rulesList_->addItem(view_common::FaceText(rule));
  // When url_ is empty or does not split, the scheme label and host box keep what they showed
  // before.
  if (url_.empty()) return;
  const std::optional<GenericUrlParts> parts = SplitGenericUrl(view_common::FaceText(url_));
  if (!parts) return;
  scheme_->setText(parts->scheme + QStringLiteral("://"));
  hostAndPath_->setText(parts->hostAndPath);
  queryItems_->addItems(parts->queryItems);
}

// basic_, token_ and rules_ are taken before the URL is checked, so they keep the control values
// even when Commit returns false.
bool GenericConfigDialog::Commit() {
  basic_ = basicCheck_->isChecked();
  token_ = view_common::EditText(tokenEdit_);
  rules_.clear();
  for (const QString& rule : NonEmptyItems(rulesList_)) rules_.push_back(view_common::RecordText(rule));

  // A scheme typed into the host box chooses it; otherwise the one shown before the box stays.
  QString hostAndPath = hostAndPath_->text();
  QString scheme = scheme_->text();
  for (const QString& typed : {kHttp, kHttps}) {
    if (hostAndPath.startsWith(typed, Qt::CaseInsensitive)) {
      scheme = typed;
      hostAndPath.remove(0, typed.size());
    }
  }
  QString url = scheme + hostAndPath;
  const QStringList items = NonEmptyItems(queryItems_);
  if (!items.isEmpty()) url += QLatin1Char('?') + items.join(QLatin1Char('&'));
  // The record keeps at most 255 bytes of a text: a longer URL would be cut, so it is refused.
  const std::string bytes = url.toStdString();
  // The limit is measured in the bytes of the UTF-8 form, not in characters.
  if (bytes.size() > view_common::kMaxRecordText || !SplitGenericUrl(url)) return false;
  url_ = bytes;
  // Shows the chosen scheme in the label and the host with any typed prefix removed.
  scheme_->setText(scheme);
  hostAndPath_->setText(hostAndPath);
  return true;
}

void GenericConfigDialog::Accept() {
  if (Commit()) {
    accept();
    return;
  }
  view_common::ShowMessage(this, QString::fromLatin1(kUrlError));
}

PcfSettings GenericConfigDialog::Settings() const { return PcfSettings{url_, basic_, token_, rules_}; }

// Cancelling the picker, or a file that does not read, leaves every member unchanged.
void GenericConfigDialog::Load() {
  const QString path = view_common::ChooseFileToOpen(this, PcfChoice());
  if (path.isEmpty()) return;
  const std::optional<PcfSettings> loaded = LoadPcfFile(path.toStdString());
  if (!loaded) {
    view_common::ShowMessage(this, QString::fromLatin1(kLoadError));
    return;
  }
  url_ = loaded->url;
  basic_ = loaded->basic;
  token_ = loaded->token;
  rules_ = loaded->rules;
  // Resets the scheme and host first, because Refresh does not touch them when the loaded URL is
  // empty or does not split, and they would otherwise keep showing the previous URL.
  scheme_->setText(kHttp);
  hostAndPath_->clear();
  RefreshLater();
}

void GenericConfigDialog::Save() {
  const QString path = view_common::ChooseFileToSave(this, PcfChoice());
  // Commit runs only after a path is chosen. A refused URL makes Save return without saving and
  // without a message.
  if (path.isEmpty() || !Commit()) return;
  if (!SavePcfFile(path.toStdString(), Settings())) view_common::ShowMessage(this, QString::fromLatin1(kSaveError));
}

void GenericConfigDialog::QueryItemChosen(int row) {
  if (row < 0) return;
  QString key;
  QString value;
  // A row without "=" leaves the key and value boxes as they are.
  if (!SplitPair(queryItems_->item(row)->text(), key, value)) return;
  key_->setText(key);
  value_->setEditText(value);
}

void GenericConfigDialog::AddQueryItem() {
  const QString key = key_->text();
  const QString value = value_->currentText();
  // Both a key and a value are required; after adding, the boxes are cleared for the next item.
  if (key.isEmpty() || value.isEmpty()) return;
  queryItems_->addItem(key + QLatin1Char('=') + value);
  key_->clear();
  value_->setCurrentIndex(-1);
  value_->clearEditText();
}

void GenericConfigDialog::RuleChosen(int row) {
  if (row < 0) return;
  QString pattern;
  QString word;
  if (!SplitPair(rulesList_->item(row)->text(), pattern, word)) return;
  pattern_->setText(pattern);
  // findText returns -1 for a word not in the status list, which clears the status choice.
  status_->setCurrentIndex(status_->findText(word));
}

void GenericConfigDialog::AddRule() {
  const QString pattern = pattern_->text();
  const QString word = status_->currentText();
  // A rule needs both a pattern and a status word.
  if (pattern.isEmpty() || word.isEmpty()) return;
  rulesList_->addItem(pattern + QLatin1Char('=') + word);
  pattern_->clear();
  status_->setCurrentIndex(-1);
}

}  // namespace velmora::update
