#pragma once
// What tests of plug-in views share: views created by their ProgIDs as the console creates them,
// the controls of a face by their ids, and settings records handed in and taken out as the
// console stores them. Header only: the test links the view library.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include "plugins/common/plugin_interfaces.h"
#include "plugins/common/settings_record.h"
#include "plugins/view_common/view_activation.h"

namespace velmora::testing {

// A control of the view's face by its id.
template <typename T>
T* FaceControl(plugins::IGView* view, const char* id) {
  T* control = views::ViewFace(view)->findChild<T*>(QString::fromLatin1(id));
  EXPECT_NE(control, nullptr) << id;
  return control;
}

inline com::ComPtr<plugins::IGView> CreateViewByProgId(const char* progId) {
  auto view = views::CreateView(progId);
  EXPECT_TRUE(view) << progId;
  return view;
}

// The record the console would store from the view; nullopt when GetData fails.
inline std::optional<std::vector<uint8_t>> StoredRecord(plugins::IGView* view) {
  plugins::Variant data;
  if (com::FAILED(view->GetData(&data))) return std::nullopt;
  return plugins::StoredSettingsBytes(data);
}

inline void GiveRecord(plugins::IGView* view, std::vector<uint8_t> record) {
  ASSERT_EQ(view->SetData(plugins::SettingsToVariant(std::move(record))), com::S_OK);
}

}  // namespace velmora::testing
