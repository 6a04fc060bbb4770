#pragma once
// Plug-ins for tests, in the module TestPlugins.so (library name "TestPlugins"). Each call they
// receive is appended as a line to the file named by VELMORA_TEST_PLUGIN_LOG ("<class> <call>
// <arguments>"), and their behaviour comes from their settings record:
//
//   sources  (SourceA and SourceB answer id 1, SourceC id 2): text without zero = the address to
//            return; empty or missing = fail
//   updates  (UpdateA answers id 1, UpdateB id 2): i16 status to report, text without zero = the
//            message, i32 milliseconds to take, i32 1 = GetErrorStatus fails; DoEntryPoint records
//            "<class> DoEntryPoint <address> begin <message>" and "... end <message>"
//   notifier (NotifierA answers id 1): i32 1 = fail with the message "notifier refused"
//
// Helpers build those records.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/guid.h"

namespace velmora::testing {

inline constexpr const char* kTestPluginLogVariable = "VELMORA_TEST_PLUGIN_LOG";

std::vector<uint8_t> SourceSettings(const std::string& address);
std::vector<uint8_t> UpdateSettings(int16_t status, const std::string& message, int32_t delayMs = 0,
                                    bool statusCallFails = false);
std::vector<uint8_t> NotifierSettings(bool fail);

// The component list file text that offers the test plug-ins to the service, in this order:
// sources A, B, C; updates A, B; notifier A.
std::string TestPluginComponentList();

}  // namespace velmora::testing

namespace velmora::testing {

// Registers TestPlugins.so under the current machine root and writes the service's plug-in
// lists from `componentList` (a list file's text), as the installation step does.
void InstallTestPlugins(const std::string& componentList = TestPluginComponentList());

}  // namespace velmora::testing
