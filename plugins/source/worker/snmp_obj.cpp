/*
 * SNMPObj keeps one SNMP settings set and at most one agent session. It answers a detection by
 * running QueryAddress against that session and passing any result to ReportAddress. SetData
 * merges a settings record into the current settings and opens the session once agent and
 * community are both known. InitData drops the session, so that a later SetData can open one for
 * changed settings. DoEntryPoint fails while no session exists.
 */
#include "plugins/source/worker/snmp_obj.h"

namespace velmora::source {

SnmpSettings DefaultSnmpSettings() {
  SnmpSettings s;
  s.mode = kSnmpMib2Lookup;
  s.request = kSnmpGet;
  s.selector = kSnmpByDescription;
  s.entryNumber = 1;
  s.description = "Dialer1";
  return s;
}

// Delegates to the two-argument constructor with the default QueryLimits, 1024 rows and 30000 ms.
SNMPObj::SNMPObj() : SNMPObj(snmp::AgentOptions{std::chrono::milliseconds(1000), 3}, QueryLimits{}) {}

SNMPObj::SNMPObj(snmp::AgentOptions options, QueryLimits limits) : options_(options), limits_(limits) {}

HRESULT SNMPObj::SetData(const com::Variant& varValue) {
  return com::ComTry([&] {
    WithSettingsRecord(varValue, [&](std::span<const uint8_t> record) {
      const auto read = ReadSnmpSettings(record);
      if (!read) return;  // a record cut short changes nothing
      const SnmpSettings& given = *read;
      // An empty text in the record leaves the one the worker has.
      for (auto text : {&SnmpSettings::agent, &SnmpSettings::community, &SnmpSettings::oid, &SnmpSettings::mac,
                        &SnmpSettings::description})
        if (!(given.*text).empty()) settings_.*text = given.*text;
      settings_.mode = given.mode;
      settings_.request = given.request;
      settings_.selector = given.selector;
      settings_.entryNumber = given.entryNumber;
    });
    // A session already open is kept, so a new agent or community in a later record takes effect
    // only after InitData has closed it.
    if (!session_ && !settings_.agent.empty() && !settings_.community.empty()) {
      snmp::Agent agent(settings_.agent, settings_.community, options_);
      // An agent that is not valid leaves session_ empty, and the next SetData tries again.
      if (agent.valid()) session_ = std::move(agent);
    }
    return com::S_OK;
  });
}

HRESULT SNMPObj::DoEntryPoint(BSTR* bstrIPAdress) {
  if (bstrIPAdress == nullptr) return com::E_POINTER;
  return com::ComTry([&] {
    uint32_t address = 0;
    // Both a missing session and a failed query give E_FAIL and leave the out text untouched.
    if (!session_ || !QueryAddress(*session_, settings_, limits_, address)) return com::E_FAIL;
    return ReportAddress(address, bstrIPAdress);
  });
}

HRESULT SNMPObj::InitData() {
  session_.reset();
  return com::S_OK;
}

HRESULT CreateSNMPObj(const com::Guid& iid, void** out) { return com::CreateComObject<SNMPObj>(iid, out); }

}  // namespace velmora::source
