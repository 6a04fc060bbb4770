#pragma once
// Conf.dat: the service's own settings, little-endian, fields in a fixed order. A reader keeps
// the default of every field that the file does not hold, so a file written by an older version
// or cut short still loads.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "plugins/common/event_table.h"

namespace velmora::engine {

inline constexpr const char* kConfFileName = "Conf.dat";
inline constexpr int32_t kDefaultVersionCheckDays = 10;
inline constexpr int32_t kDefaultLogSizeLimit = 10240;
inline constexpr int32_t kDefaultRetryLimit = 1;
inline constexpr const char* kDefaultBindAddress = "127.0.0.1";
inline constexpr size_t kBindAddressWidth = 32;

using EventMask = plugins::EventMaskBytes;

struct ConfData {
  int32_t versionCheckDays = kDefaultVersionCheckDays;
  int32_t logSizeLimit = kDefaultLogSizeLimit;
  int32_t lastVersionCheck = 0;
  int32_t forcedUpdateDays = 0;
  int32_t lastForcedUpdate = 0;
  EventMask eventMask{};
  std::string proxy;
  std::string consolePassword;  // as stored: a password hash text (or an old plain value)
  int32_t retryLimit = kDefaultRetryLimit;
  std::string bindAddress = kDefaultBindAddress;
  uint32_t haMode = 0;
  bool operator==(const ConfData&) const = default;
};

std::vector<uint8_t> EncodeConf(const ConfData& data);
inline constexpr int kConfFieldCount = 11;

// Reads the fields the bytes hold into `data`, in order, and stops at the first field the bytes
// do not hold whole (a text whose length reaches past the end included). Returns the number of
// fields read (0 to 11); `consumed`, when given, receives the number of bytes those fields took.
int DecodeConf(std::span<const uint8_t> bytes, ConfData& data, size_t* consumed = nullptr);

}  // namespace velmora::engine
