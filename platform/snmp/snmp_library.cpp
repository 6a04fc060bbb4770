#include "platform/snmp/snmp_library.h"

#include "platform/loader/shared_library.h"

namespace velmora::snmp {

namespace {

const NetSnmp* Open() {
  static NetSnmp functions;
  loader::SharedLibrary library(VELMORA_NETSNMP_SONAME);
#define VELMORA_RESOLVE(name) library.Resolve(#name, functions.name);
  VELMORA_NETSNMP_FUNCTIONS(VELMORA_RESOLVE)
#undef VELMORA_RESOLVE
  if (!library.Usable()) return nullptr;
  // No configuration files, no persistent state, no MIB files: OIDs are numeric.
  functions.netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
  functions.netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
  functions.netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
  // The library would otherwise print its complaints (about a malformed packet, say) on standard
  // error.
  functions.snmp_disable_log();
  functions.netsnmp_register_loghandler(NETSNMP_LOGHANDLER_NONE, LOG_DEBUG);
  return &functions;
}

}  // namespace

const NetSnmp* LoadNetSnmp() {
  static const NetSnmp* const loaded = Open();
  return loaded;
}

}  // namespace velmora::snmp
