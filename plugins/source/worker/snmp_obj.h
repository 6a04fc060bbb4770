#pragma once
// SNMPObj: the SNMP address source (plug-in id 3). It asks an SNMP agent, as a rule the router
// that holds the public address, for an IPv4 address: the value of one object named by its OID,
// or the address of the router interface chosen by its position, physical address or
// description in the MIB-II tables.

#include <optional>

#include "platform/snmp/snmp_client.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/source/settings/snmp_settings.h"
#include "plugins/source/source_classes.h"
#include "plugins/source/worker/snmp_query.h"
#include "plugins/source/worker/source_worker.h"

namespace velmora::source {

// What a fresh worker looks for: the interface described as "Dialer1".
SnmpSettings DefaultSnmpSettings();

class SNMPObj final : public SourceWorker<ISNMPObj, plugins::kSourceSnmp> {
 public:
  // Requests wait 1000 ms per try with 3 retries; the query as a whole is bounded by `limits`.
  SNMPObj();
  SNMPObj(snmp::AgentOptions options, QueryLimits limits);

  // Takes the record's texts that are not empty and its four integers; then, whatever the Variant
  // was, opens the session when none is open and both agent and community are known.
  HRESULT SetData(const com::Variant& varValue) override;
  HRESULT DoEntryPoint(BSTR* bstrIPAdress) override;
  // Closes the session; the settings stay.
  HRESULT InitData() override;

 private:
  SnmpSettings settings_ = DefaultSnmpSettings();
  snmp::AgentOptions options_;
  QueryLimits limits_;
  std::optional<snmp::Agent> session_;  // the agent this worker asks, from the first settings with one
};

HRESULT CreateSNMPObj(const com::Guid& iid, void** out);

}  // namespace velmora::source
