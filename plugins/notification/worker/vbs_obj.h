#pragma once
// VBSObj: the script notifier (plug-in id 3). It keeps one VBScript loaded in the system's script
// engine, under the named item OW_NOTIF_VBSCRIPT_01, from SetData until InitData, and on each
// event calls the procedures bound to the event's code. Every call runs with the engine's step
// budget, so that an endless procedure ends that call with an error. A script that cannot start,
// or that reports an error, makes every later call fail until the worker is configured again.
// The service's proxy setting is the proxy of the script's HTTP requests.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/http/proxy_setting.h"
#include "platform/script/engine.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/notification/notification_classes.h"
#include "plugins/notification/settings/vbs_settings.h"
#include "plugins/notification/worker/notifier_worker.h"

namespace velmora::notification {

inline constexpr const char* kScriptItemName = "OW_NOTIF_VBSCRIPT_01";

class VBSObj final : public NotifierWorker<IVBSObj, plugins::kNotifierScript, ErrorReading::Keeps>,
                     public script::ScriptSite {
 public:
  explicit VBSObj(uint64_t stepBudget = script::kDefaultStepBudget);
  ~VBSObj() override;

  // Shuts the script down and forgets the error text, the script, the entries, the error flag and
  // the proxy.
  HRESULT InitData() override;
  // The proxy ("host:port") the script's HTTP requests go through from the next start on; a text
  // that names no usable proxy means none.
  HRESULT SetProxy(const BSTR& bstrProxy) override;
  // Takes the record's script (when it has one) and appends its entries; then, whatever the
  // Variant was, starts the script.
  HRESULT SetData(const com::Variant& varValue) override;
  // Calls the procedures bound to the event, in list order; a name the script lacks is skipped.
  // E_FAIL while the error flag is set or when a call failed.
  HRESULT DoEntryPoint(const BSTR& bstrData, const BSTR& bstrHost, int16_t notifEvent) override;

  // ScriptSite
  std::shared_ptr<script::Object> GetItemObject(std::string_view name) override;
  void OnScriptError(const script::ScriptError& error) override;

  bool errorFlag() const { return errorFlag_; }

 private:
  void StartScript();
  bool TryStartScript();
  void ShutdownScript();

  uint64_t stepBudget_;
  bool errorFlag_ = false;
  std::string script_;
  std::vector<ScriptEntry> entries_;
  std::optional<http::ProxyServer> proxy_;
  std::unique_ptr<script::Engine> engine_;
  std::shared_ptr<script::ScriptDispatch> dispatch_;
  std::shared_ptr<script::Object> item_;  // the named item's object, which has no members
};

HRESULT CreateVBSObj(const com::Guid& iid, void** out);

}  // namespace velmora::notification
