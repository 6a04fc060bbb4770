/*
 * Lets the administrator pick one page from a list built from kRemotePageUrls, where a row's list
 * position is the row id kept in rowId_. PageChosen runs on every change of the current row and
 * updates rowId_ and the label naming the choice. DataFromFace hands rowId_ out as a 16-bit
 * variant and refuses while it is negative. DataToFace reads a row id from the record and selects
 * that row only when it names one.
 */
#include "plugins/source/view/remote_view.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "plugins/common/plugin_ids.h"
#include "plugins/common/value_ranges.h"
#include "plugins/source/settings/remote_settings.h"
#include "plugins/source/source_classes.h"
#include "plugins/view_common/control_id.h"
#include "plugins/view_common/face_text.h"

namespace velmora::source {

namespace {

const view_common::ViewDescription kDescription{
    "Remote IP Detection", plugins::kSourceRemote, 1, plugins::kLeastWebPageDetectionInterval, kIRemoteIid, 1024};

}  // namespace

RemoteView::RemoteView() : PluginView(kDescription) {}

QWidget* RemoteView::CreateFace() {
  auto* face = new QWidget;
  auto* layout = new QVBoxLayout(face);
  auto* prompt = new QLabel(QStringLiteral("Select your remote IP detection service:"), face);
  pages_ = view_common::WithId(new QListWidget(face), "201");
  pages_->setSelectionMode(QAbstractItemView::SingleSelection);
  prompt->setBuddy(pages_);
  auto* chosenLabel = new QLabel(QStringLiteral("Selected service:"), face);
  chosen_ = view_common::WithId(new QLabel(QStringLiteral("[Unselected service]"), face), "202");
  layout->addWidget(prompt);
  layout->addWidget(pages_, 1);
  layout->addWidget(chosenLabel);
  layout->addWidget(chosen_);

  // List position = row id.
  rowId_ = kRemoteNoPage;
  for (std::string_view url : kRemotePageUrls) pages_->addItem(view_common::FaceText(url));
  // Every page shows whole, without scrolling.
  const int frame = 2 * pages_->frameWidth();
  // Wide enough for the widest entry plus the frame and 8 pixels, and tall enough for every row.
  // For example, ten 18-pixel rows in a 1-pixel frame need 18 × 10 + 2 = 182 pixels.
  pages_->setMinimumSize(pages_->sizeHintForColumn(0) + frame + 8,
                         pages_->sizeHintForRow(0) * pages_->count() + frame);
  pages_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QObject::connect(pages_, &QListWidget::currentRowChanged, face, [this](int row) { PageChosen(row); });
  return face;
}

void RemoteView::PageChosen(int row) {
  rowId_ = static_cast<int16_t>(row);
  // A cleared list (row -1) still sets rowId_ to -1 but leaves the label showing the last page.
  if (row >= 0) chosen_->setText(pages_->item(row)->text());
}

bool RemoteView::DataFromFace(plugins::Variant& out) {
  Face();
  // A non-negative row id beyond the list, kept by DataToFace, passes this check and is handed
  // back as it was read.
  if (rowId_ < 0) return false;
  out = plugins::Variant::I2(rowId_);
  return true;
}

void RemoteView::DataToFace(std::span<const uint8_t> record) {
  Face();
  const auto row = ReadRemoteSettings(record);
  if (!row) return;
  rowId_ = *row;
  // A row id that names no page is kept, and the face stays as it is.
  if (rowId_ >= 0 && rowId_ < pages_->count()) {
    pages_->setCurrentRow(rowId_);
    // Called directly as well, since setCurrentRow emits currentRowChanged only when the row
    // actually changes.
    PageChosen(rowId_);
  }
}

com::HRESULT CreateRemoteView(const com::Guid& iid, void** out) { return com::CreateComObject<RemoteView>(iid, out); }

}  // namespace velmora::source
