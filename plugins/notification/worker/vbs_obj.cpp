/*
 * Keeps one script loaded in a script engine and, on each notification event, calls the script
 * procedures bound to that event. SetData stores the script and appends its entries, then
 * StartScript tears down any running engine and builds a new one. A failed start leaves no engine
 * and sets errorFlag_. The engine calls back through GetItemObject to resolve the named item, and
 * through OnScriptError to record the error text and set the same flag. While the flag is set,
 * DoEntryPoint fails at once; only InitData clears it.
 */
#include "plugins/notification/worker/vbs_obj.h"

#include <cstdio>

#include "platform/text/ascii_case.h"

namespace velmora::notification {

namespace {

// The object behind the script's named item: the worker's own interface, which has no members.
class ScriptItem final : public script::Object {
 public:
  std::string TypeName() const override { return "VBSObj"; }
  bool HasMember(std::string_view) const override { return false; }
  script::Outcome Invoke(std::string_view, script::Access, std::vector<script::Value>&, script::Value&) override {
    return script::Outcome::Error(438);  // "Object doesn't support this property or method"
  }
};

constexpr unsigned kItemFlags = script::kItemIsVisible | script::kItemIsSource | script::kItemGlobalMembers;

}  // namespace

// item_ is made once and kept across restarts, so each new engine resolves the named item to the
// same object.
VBSObj::VBSObj(uint64_t stepBudget) : stepBudget_(stepBudget), item_(std::make_shared<ScriptItem>()) {}

VBSObj::~VBSObj() { ShutdownScript(); }

HRESULT VBSObj::InitData() {
  // Shuts the engine down before the script and entries are cleared, so no engine keeps running
  // text that has been forgotten.
  ShutdownScript();
  error_.clear();
  script_.clear();
  entries_.clear();
  errorFlag_ = false;
  proxy_.reset();
  return com::S_OK;
}

HRESULT VBSObj::SetProxy(const BSTR& bstrProxy) {
  return com::ComTry([&] {
    const auto setting = http::SplitProxySetting(bstrProxy);
    // The engine receives the proxy only in TryStartScript, so a new proxy takes effect at the
    // next start.
    proxy_ = setting ? http::ProxyServerFor(*setting) : std::nullopt;
    return com::S_OK;
  });
}

HRESULT VBSObj::SetData(const com::Variant& varValue) {
  return com::ComTry([&] {
    WithSettingsRecord(varValue, [&](std::span<const uint8_t> record) {
      auto settings = ReadVbsSettings(record);
      if (!settings) return;
      // A record without a script keeps the previous one. Entries are always appended, so applying
      // the same record twice lists each procedure twice, and DoEntryPoint then calls it twice.
      if (!settings->script.empty()) script_ = std::move(settings->script);
      for (ScriptEntry& entry : settings->entries) entries_.push_back(std::move(entry));
    });
    // Runs even when the record could not be read, which restarts the script already held.
    StartScript();
    return com::S_OK;
  });
}

void VBSObj::StartScript() {
  ShutdownScript();
  if (TryStartScript()) return;
  // Releases whatever a failed attempt had built, such as an engine whose parse failed, before
  // setting the flag.
  ShutdownScript();
  errorFlag_ = true;
}

bool VBSObj::TryStartScript() {
  // Having no script counts as a failed start, so errorFlag_ is set and every DoEntryPoint call
  // returns E_FAIL.
  if (script_.empty()) return false;
  engine_ = std::make_unique<script::Engine>();
  engine_->SetStepBudget(stepBudget_);
  engine_->SetHttpProxy(proxy_);
  engine_->SetSite(this);
  engine_->AddNamedItem(kScriptItemName, kItemFlags);
  if (!engine_->ParseScriptText(script_, kScriptItemName, 0)) return false;
  // Top-level statements run here; an error in them reaches OnScriptError.
  engine_->SetScriptState(script::ScriptState::Connected);
  dispatch_ = engine_->GetScriptDispatch(kScriptItemName);
  return dispatch_ != nullptr;
}

void VBSObj::ShutdownScript() {
  // Drops the dispatch before the engine it came from is closed.
  dispatch_.reset();
  if (!engine_) return;
  engine_->SetScriptState(script::ScriptState::Disconnected);
  engine_->InterruptScriptThread();
  engine_->Close();
  engine_.reset();
}

HRESULT VBSObj::DoEntryPoint(const BSTR&, const BSTR&, int16_t notifEvent) {
  // The flag can be set even after a successful start, when the top-level statements reported an
  // error through OnScriptError.
  if (errorFlag_) return com::E_FAIL;
  return com::ComTry([&] {
    HRESULT result = com::S_OK;
    for (const ScriptEntry& entry : entries_) {
      if (entry.event != notifEvent || !dispatch_) continue;
      const auto id = dispatch_->GetIdOfName(entry.entryPoint);
      if (!id) continue;
      // A failed call does not stop the loop. error_ names the last entry whose call failed.
      if (!dispatch_->Invoke(*id)) {
        error_ = "Error running method: " + entry.entryPoint;
        result = com::E_FAIL;
      }
    }
    return result;
  });
}

std::shared_ptr<script::Object> VBSObj::GetItemObject(std::string_view name) {
  // The name is compared without regard to case; any other name gets null.
  return text::EqualsNoCase(name, kScriptItemName) ? item_ : nullptr;
}

void VBSObj::OnScriptError(const script::ScriptError& error) {
  char position[96];
  std::snprintf(position, sizeof position, "\nLine:%u Error:%d Scode:%x", error.line, error.number, error.scode);
  error_ = error.description + "\nSrc: " + error.source + position;
  errorFlag_ = true;
}

HRESULT CreateVBSObj(const com::Guid& iid, void** out) { return com::CreateComObject<VBSObj>(iid, out); }

}  // namespace velmora::notification
