#pragma once
// net-snmp, opened the first time an agent is asked (see platform/loader/shared_library.h for why
// it is not linked; it also brings OpenSSL with it). The client calls the library through this
// table, which holds every net-snmp function it uses.

// clang-format off
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
// clang-format on

namespace velmora::snmp {

#define VELMORA_NETSNMP_FUNCTIONS(X)                                                                 \
  X(netsnmp_ds_set_boolean) X(snmp_disable_log) X(netsnmp_register_loghandler) X(snmp_sess_init)   \
  X(snmp_sess_open) X(snmp_sess_close) X(snmp_sess_synch_response) X(snmp_pdu_create)              \
  X(snmp_add_null_var) X(snmp_free_pdu)

struct NetSnmp {
#define VELMORA_NETSNMP_POINTER(name) decltype(&::name) name = nullptr;
  VELMORA_NETSNMP_FUNCTIONS(VELMORA_NETSNMP_POINTER)
#undef VELMORA_NETSNMP_POINTER
};

// net-snmp's functions, the library opened at the first call (from any thread) and set up for a
// client that reads no configuration and logs nothing. Null when it cannot be opened; later
// calls give the same answer.
const NetSnmp* LoadNetSnmp();

}  // namespace velmora::snmp
