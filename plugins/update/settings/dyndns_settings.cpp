/*
 * Reads and writes the DynDns record, whose middle fields depend on the system: Custom skips the
 * mail-exchanger group and Static skips the offline flag. Read and Write test the same two
 * predicates at the same points, so both sides agree on which fields are present.
 */
#include "plugins/update/settings/dyndns_settings.h"

namespace velmora::update {

using plugins::TextForm;

bool DynDnsHasMailExchanger(DynDnsSystem system) { return system != DynDnsSystem::Custom; }
bool DynDnsHasOffline(DynDnsSystem system) { return system != DynDnsSystem::Static; }

bool ReadDynDnsSettings(plugins::SettingsReader& record, DynDnsSystem system, DynDnsSettings& settings) {
  if (!record.Flag(settings.https) || !record.List(settings.hosts, TextForm::WithoutZero)) return false;
  if (DynDnsHasMailExchanger(system) &&
      (!record.Text(settings.mailExchanger, TextForm::WithoutZero) || !record.Flag(settings.backMx) ||
       !record.Flag(settings.wildcard))) {
    return false;
  }
  // For Static this flag is skipped, so the user text follows the wildcard flag directly.
  if (DynDnsHasOffline(system) && !record.Flag(settings.offline)) return false;
  return record.Text(settings.user, TextForm::WithoutZero) && record.Text(settings.password, TextForm::WithoutZero);
}

void WriteDynDnsSettings(plugins::SettingsWriter& record, DynDnsSystem system, const DynDnsSettings& settings) {
  record.Flag(settings.https);
  record.List(settings.hosts, TextForm::WithoutZero);
  if (DynDnsHasMailExchanger(system)) {
    record.Text(settings.mailExchanger, TextForm::WithoutZero);
    record.Flag(settings.backMx);
    record.Flag(settings.wildcard);
  }
  if (DynDnsHasOffline(system)) record.Flag(settings.offline);
  record.Text(settings.user, TextForm::WithoutZero);
  record.Text(settings.password, TextForm::WithoutZero);
}

}  // namespace velmora::update
