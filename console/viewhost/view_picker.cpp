/*
 * Builds a form with the plug-in combo, the state label and the Configure button, and keeps the
 * combo's entries and views_ matched index for index. Offer refills both through EnumerateViews,
 * optionally re-sorting them by name. ShowChosen then updates the button, the state text and the
 * dialog's callback. Configure runs the method configuration dialog over the item's settings,
 * which the picker reaches by reference and the dialog owns.
 */
#include "console/viewhost/view_picker.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace velmora::tessaly {

ViewPicker::ViewPicker(ViewKind kind, PickedItem item, const QString& stateAtStart, const QString& comboLabel,
                       QWidget* parent)
    : QWidget(parent), kind_(kind), item_(item), form_(new QFormLayout(this)) {
  form_->setContentsMargins(0, 0, 0, 0);
  combo_ = new QComboBox(this);
  combo_->setObjectName("1000");
  state_ = new QLabel(stateAtStart, this);
  state_->setObjectName("1019");
  configure_ = new QPushButton("Configure...", this);
  configure_->setObjectName("1001");
  if (comboLabel.isEmpty()) {
    form_->addRow(combo_);
  } else {
    form_->addRow(comboLabel, combo_);
  }
  auto* stateRow = new QHBoxLayout;
  stateRow->addWidget(state_, 1);
  stateRow->addWidget(configure_);
  form_->addRow(stateRow);
  connect(configure_, &QPushButton::clicked, this, &ViewPicker::Configure);
  connect(combo_, &QComboBox::currentIndexChanged, this, &ViewPicker::ShowChosen);
}

void ViewPicker::Offer(bool modify, const std::function<bool(const QString&)>& listedByPage, bool byName) {
  // Blocking signals keeps clear and refill from calling ShowChosen while views_ is out of step
  // with the combo; ShowChosen runs once at the end instead.
  const QSignalBlocker quiet(combo_);
  combo_->clear();
  views_ = EnumerateViews(kind_, *combo_, {item_.settings.HasBytes(), item_.pluginId}, modify, listedByPage);
  if (byName) {
    // The combo lists the views sorted by name; the chosen one stays chosen.
    const QString chosen = combo_->currentText();
    // A stable sort keeps list order among equal names, so the combo rebuilt below matches views_
    // entry for entry. findText then restores the earlier choice, or gives -1 when nothing was
    // offered.
    std::stable_sort(views_.begin(), views_.end(),
                     [](const ViewDescriptor& a, const ViewDescriptor& b) { return a.displayName < b.displayName; });
    combo_->clear();
    for (const ViewDescriptor& view : views_) combo_->addItem(view.displayName);
    combo_->setCurrentIndex(combo_->findText(chosen));
  }
  ShowChosen();
}

void ViewPicker::AddRowAbove(const QString& label, QWidget* field) {
  field->setParent(this);
  form_->insertRow(0, label, field);
}

void ViewPicker::AddRow(const QString& label, QWidget* field) {
  field->setParent(this);
  // rowCount() - 1 inserts before the last row, the state line, so the dialog's rows sit between
  // the combo and the state.
  form_->insertRow(form_->rowCount() - 1, label, field);
}

const ViewDescriptor* ViewPicker::Chosen() const {
  const int index = combo_->currentIndex();
  // An empty combo (-1) or an index with no matching descriptor yields nullptr.
  if (index < 0 || static_cast<size_t>(index) >= views_.size()) return nullptr;
  return &views_[static_cast<size_t>(index)];
}

QString ViewPicker::ChosenText() const { return combo_->currentText(); }

bool ViewPicker::ConfiguredForChosen() const {
  const ViewDescriptor* view = Chosen();
  // The view's signed id is compared as unsigned against the item's id.
  return view && static_cast<uint32_t>(view->pluginId) == item_.pluginId && item_.settings.HasBytes();
}

void ViewPicker::ShowChosen() {
  const ViewDescriptor* view = Chosen();
  if (!view) return;
  configure_->setEnabled(view->needConfiguration != 0);
  state_->setText(ConfiguredForChosen() ? kMethodConfigured : kMethodNotConfigured);
  // The dialog's callback runs last, so it sees the button and the state text already updated.
  if (chosen_) chosen_(*view);
}

bool ViewPicker::Configure() {
  const ViewDescriptor* view = Chosen();
  // On Cancel or on a view that gives no settings, the state text stays as it was.
  if (!view || !ConfigureSettings(*view, item_.settings, interfaces_)) return false;
  state_->setText(kMethodConfigured);
  return true;
}

}  // namespace velmora::tessaly
