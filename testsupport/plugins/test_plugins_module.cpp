// The test plug-in module: see test_plugins.h for what its classes do.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/com/module.h"
#include "plugins/common/plugin_interfaces.h"
#include "plugins/common/settings_record.h"

namespace {

using namespace velmora;
using com::BSTR;
using com::HRESULT;
using plugins::SettingsReader;
using plugins::TextForm;

// Appends one line to the file named by VELMORA_TEST_PLUGIN_LOG, reopening it for each call. With
// O_APPEND every write goes at the current end, even with several objects and threads. An unset or
// empty variable, or a failed open, records nothing, and a short write is ignored.
void Record(const std::string& line) {
  const char* path = std::getenv("VELMORA_TEST_PLUGIN_LOG");
  if (!path || !*path) return;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string text = line + "\n";
  [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
  ::close(fd);
}

// Each Name array gives a distinct class that logs its own name, and Id is what GetID reports.
// SourceA and SourceB are separate types although both answer id 1.
template <const char* Name, int32_t Id>
class FakeSource final : public com::ComObject<plugins::IIPSource> {
 public:
  HRESULT GetID(int32_t* pVal) override {
    *pVal = Id;
    return com::S_OK;
  }
  HRESULT GetErrorMessage(BSTR* pVal) override {
    *pVal = "source error";
    return com::S_OK;
  }
  HRESULT SetProxy(const BSTR& proxy) override {
    Record(std::string(Name) + " SetProxy " + proxy);
    return com::S_OK;
  }
  HRESULT SetData(const com::Variant& value) override {
    const auto bytes = plugins::SettingsFromVariant(value);
    // A value holding no settings record keeps the current address and still succeeds.
    if (!bytes) return com::S_OK;
    SettingsReader r(*bytes);
    // Cleared first, so an address from an earlier SetData never survives a new record.
    address_.clear();
    r.Text(address_, TextForm::WithoutZero);
    Record(std::string(Name) + " SetData " + address_);
    return com::S_OK;
  }
  HRESULT DoEntryPoint(BSTR* address) override {
    Record(std::string(Name) + " DoEntryPoint");
    // An empty address is the failure case: E_FAIL, with *address left untouched.
    if (address_.empty()) return com::E_FAIL;
    *address = address_;
    return com::S_OK;
  }
  // Forgets the address, so DoEntryPoint fails until the next SetData gives one.
  HRESULT InitData() override {
    Record(std::string(Name) + " InitData");
    address_.clear();
    return com::S_OK;
  }

 private:
  std::string address_;
};

template <const char* Name, int32_t Id>
class FakeUpdate final : public com::ComObject<plugins::IIPUpdate> {
 public:
  HRESULT GetID(int32_t* pVal) override {
    *pVal = Id;
    return com::S_OK;
  }
  HRESULT GetErrorMessage(BSTR* pVal) override {
    *pVal = message_;
    return com::S_OK;
  }
  // Reports current_, which stays 1 until a DoEntryPoint copies status_ into it. Returns
  // E_UNEXPECTED instead when the record's last i32 was nonzero.
  HRESULT GetErrorStatus(int16_t* pVal) override {
    if (statusFails_) return com::E_UNEXPECTED;
    *pVal = current_;
    return com::S_OK;
  }
  HRESULT SetProxy(const BSTR& proxy) override {
    Record(std::string(Name) + " SetProxy " + proxy);
    return com::S_OK;
  }
  HRESULT SetData(const com::Variant& value) override {
    const auto bytes = plugins::SettingsFromVariant(value);
    if (!bytes) return com::S_OK;
    SettingsReader r(*bytes);
    // Read in the order UpdateSettings writes: i16 status, text, i32 delay, i32 fail flag.
    r.I16(status_);
    r.Text(message_, TextForm::WithoutZero);
    r.I32(delayMs_);
    int32_t fails = 0;
    r.I32(fails);
    statusFails_ = fails != 0;
    return com::S_OK;
  }
  HRESULT DoEntryPoint(const BSTR& address) override {
    Record(std::string(Name) + " DoEntryPoint " + address + " begin " + message_);
    // The delay falls between the begin and end lines, so the log shows a call in progress and any
    // calls that overlap it.
    if (delayMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
    current_ = status_;
    Record(std::string(Name) + " DoEntryPoint " + address + " end " + message_);
    return com::S_OK;
  }
  // Keeps the settings and the current status as they are.
  HRESULT InitData() override { return com::S_OK; }

 private:
  // Before any DoEntryPoint the status is 1; without a record, DoEntryPoint sets it to 2.
  int16_t current_ = 1;
  int16_t status_ = 2;
  std::string message_;
  int32_t delayMs_ = 0;
  bool statusFails_ = false;
};

class FakeNotifier final : public com::ComObject<plugins::INotif> {
 public:
  HRESULT GetID(int32_t* pVal) override {
    *pVal = 1;
    return com::S_OK;
  }
  HRESULT GetErrorMessage(BSTR* pVal) override {
    *pVal = "notifier refused";
    return com::S_OK;
  }
  HRESULT SetProxy(const BSTR& proxy) override {
    Record("NotifierA SetProxy " + proxy);
    return com::S_OK;
  }
  HRESULT SetData(const com::Variant& value) override {
    const auto bytes = plugins::SettingsFromVariant(value);
    if (!bytes) return com::S_OK;
    SettingsReader r(*bytes);
    int32_t fail = 0;
    r.I32(fail);
    fail_ = fail != 0;
    Record("NotifierA SetData");
    return com::S_OK;
  }
  // Logs the code, host and data, then returns E_FAIL when the record asked for failure.
  // GetErrorMessage gives "notifier refused" in every case.
  HRESULT DoEntryPoint(const BSTR& data, const BSTR& host, int16_t code) override {
    Record("NotifierA DoEntryPoint " + std::to_string(code) + " host=" + host + " data=" + data);
    return fail_ ? com::E_FAIL : com::S_OK;
  }
  // Clears the failure flag, so the notifier fails only after a SetData that asks for it.
  HRESULT InitData() override {
    Record("NotifierA InitData");
    fail_ = false;
    return com::S_OK;
  }

 private:
  bool fail_ = false;
};

// Named constant arrays, because a string literal cannot be a template argument. FakeSource and
// FakeUpdate write these names into the log.
constexpr char kSourceA[] = "SourceA";
constexpr char kSourceB[] = "SourceB";
constexpr char kSourceC[] = "SourceC";
constexpr char kUpdateA[] = "UpdateA";
constexpr char kUpdateB[] = "UpdateB";

// Adapts CreateComObject to the factory form kClasses holds, with one instantiation per class.
template <typename T>
HRESULT Create(const com::Guid& iid, void** out) {
  return com::CreateComObject<T>(iid, out);
}

// Each row pairs a class id with its class name and its factory. Every row passes false in the
// third field.
const com::ClassInfo kClasses[] = {
    {com::Guid::Literal("{7E570000-0000-4000-8000-000000000001}"), "SourceA", false, Create<FakeSource<kSourceA, 1>>},
    {com::Guid::Literal("{7E570000-0000-4000-8000-000000000002}"), "SourceB", false, Create<FakeSource<kSourceB, 1>>},
    {com::Guid::Literal("{7E570000-0000-4000-8000-000000000003}"), "SourceC", false, Create<FakeSource<kSourceC, 2>>},
    {com::Guid::Literal("{7E570000-0000-4000-8000-000000000011}"), "UpdateA", false, Create<FakeUpdate<kUpdateA, 1>>},
    {com::Guid::Literal("{7E570000-0000-4000-8000-000000000012}"), "UpdateB", false, Create<FakeUpdate<kUpdateB, 2>>},
    {com::Guid::Literal("{7E570000-0000-4000-8000-000000000021}"), "NotifierA", false, Create<FakeNotifier>},
};

// A function-local static, so the record is built on the first call and shared afterwards. It
// holds the library name, two further ids and the class table.
const com::ModuleInfo& Module() {
  static const com::ModuleInfo info{"TestPlugins", com::Guid::Literal("{7E570000-0000-4000-8000-0000000000AA}"),
                                    com::Guid::Literal("{7E570000-0000-4000-8000-0000000000BB}"), kClasses};
  return info;
}

}  // namespace

// Module() is the record given to VELMORA_COM_MODULE.
VELMORA_COM_MODULE(Module())
