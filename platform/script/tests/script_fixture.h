#pragma once
// A host for script tests: an engine with a site that records errors, a named item "Test" whose
// members are global (`Out a, b` records each value as text) and a MsgBox hook that records
// messages. Scripts are parsed and connected in one step.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/script/engine.h"

namespace velmora::script::testing {

// The named item's object: Out records values; Stored is a read-write property.
class Recorder : public Object {
 public:
  std::string TypeName() const override { return "Recorder"; }
  bool HasMember(std::string_view name) const override;
  Outcome Invoke(std::string_view name, Access access, std::vector<Value>& args, Value& result) override;

  std::vector<std::string> lines;
  Value stored;
};

// A value as the tests compare it: the text CStr gives, with names for the values without one.
std::string Show(const Value& v);

class ScriptHost : public ScriptSite {
 public:
  ScriptHost();

  std::shared_ptr<Object> GetItemObject(std::string_view name) override;
  void OnScriptError(const ScriptError& error) override;

  // Parses and connects; false when either failed (the error is in `errors`).
  bool Load(std::string_view text, uint32_t startingLine = 0);
  // The recorded lines joined by "|".
  std::string Output() const;
  // Calls a procedure by name: false when it is missing or failed.
  bool Call(std::string_view procedure, Value* result = nullptr);
  // Calls a procedure while another thread interrupts the engine after `delay`.
  bool CallInterruptedAfter(std::string_view procedure, std::chrono::milliseconds delay);
  // The errors reported so far, one per line, for failure messages.
  std::string ErrorSummary() const;

  Engine engine;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::vector<ScriptError> errors;
  std::vector<std::string> messages;
  int itemRequests = 0;
};

// A script that records values with `Out`, and what it must record, joined by "|". Each test
// file adds its own table of cases to the one parameterised test.
struct ScriptCase {
  const char* name;
  const char* script;
  const char* expected;
};

class Scripts : public ::testing::TestWithParam<ScriptCase> {};

std::string CaseName(const ::testing::TestParamInfo<ScriptCase>& info);

}  // namespace velmora::script::testing
