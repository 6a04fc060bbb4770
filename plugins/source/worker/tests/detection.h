#pragma once
// One detection by an address source, as the service's detection thread runs it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/common/plugin_interfaces.h"
#include "plugins/common/settings_record.h"

namespace velmora::source::testing {

struct Detection {
  com::HRESULT result = com::E_UNEXPECTED;
  std::string address;  // stays empty when the detection fails
};

inline Detection Detect(plugins::IIPSource& source) {
  Detection d;
  d.result = source.DoEntryPoint(&d.address);
  return d;
}

// Hands the source a settings record, then detects.
inline Detection DetectWith(plugins::IIPSource& source, const std::vector<uint8_t>& record) {
  EXPECT_EQ(source.SetData(plugins::SettingsToVariant(record)), com::S_OK);
  return Detect(source);
}

}  // namespace velmora::source::testing
