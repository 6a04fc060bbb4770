/*
 * Loads, holds and saves the service's settings behind one mutex. Load resets the Conf.dat fields
 * and decodes the file. It sets aside a damaged file and locks the console password unless an
 * intact hash survives, then lays the registry's endpoint values over the result.
 * SeedConsolePassword follows Load, CheckConsolePassword runs for each login, and the Store
 * methods write Conf.dat before they change memory. Setters and repairs only mark the settings
 * dirty; Save writes the whole file and clears the flag.
 */
#include "service/engine/settings/service_settings.h"

#include "platform/machine/machine_root.h"
#include "platform/persist/atomic_file.h"
#include "platform/registry/registry.h"
#include "plugins/common/value_ranges.h"
#include "service/engine/settings/console_password_file.h"
#include "service/engine/settings/damaged_data_file.h"
#include "service/engine/settings/password_hash.h"

namespace velmora::engine {

namespace {

// A Conf.dat larger than this is not read but set aside as a damaged one: its settings take a few
// KiB.
constexpr size_t kMaxConfFileBytes = size_t{16} * 1024 * 1024;

// Nullopt when GetString fails; ApplyRegistryValues treats that as a missing value.
std::optional<std::string> RegistryText(const registry::Key& key, const char* name) {
  std::string value;
  if (!key.GetString(name, value).ok()) return std::nullopt;
  return value;
}

}  // namespace

ServiceSettings::ServiceSettings() {
  std::string base = machine::CommonAppDataFolder();
  // Each level is made before the next, and a failure up to here leaves both folder texts empty.
  // Log and Data are made separately, so one may be set without the other.
  if (!machine::EnsureFolder(base, 0755)) return;
  base += "/Orrwick Software";
  if (!machine::EnsureFolder(base, 0700)) return;
  base += "/Velmora.4.3";
  if (!machine::EnsureFolder(base, 0700)) return;
  if (machine::EnsureFolder(base + "/Log", 0700)) logFolder_ = base + "/Log/";
  if (machine::EnsureFolder(base + "/Data", 0700)) dataFolder_ = base + "/Data/";
}

void ServiceSettings::LockConsolePassword(std::vector<std::string>& notes) {
  // Marked dirty so that the next Save writes the locked value over the unreadable file's
  // password.
  conf_.consolePassword = std::string(kLockedPassword);
  dirty_ = true;
  notes.push_back("The console password could not be read: console logins are refused until the "
                  "service is stopped and Conf.dat is removed");
}

std::vector<std::string> ServiceSettings::Load() {
  // The lock is held for the whole load, so no accessor sees half-read settings;
  // LockConsolePassword relies on running under it.
  ScopedLock lock(mutex_);
  // The fields are reset first, so a field the file does not reach keeps its default, not a value
  // from an earlier Load.
  conf_ = ConfData();
  std::vector<std::string> notes;
  const std::string confPath = dataFolder_ + kConfFileName;
  std::string unread;
  bool setAside = false;
  const auto bytes = ReadDataFile(confPath, kMaxConfFileBytes, unread, &setAside);
  if (!unread.empty()) notes.push_back(unread);
  if (setAside) {
    // Set aside unread: its password is as unknown as a damaged file's.
    LockConsolePassword(notes);
  } else if (bytes) {
    // When there is no Conf.dat, every field keeps its default and the password stays empty, which
    // SeedConsolePassword then fills.
    size_t consumed = 0;
    const int fields = DecodeConf(*bytes, conf_, &consumed);
    // Whole means every field was read and no byte is left over; bytes after a complete set of
    // fields count as damage too.
    const bool whole = fields == kConfFieldCount && consumed == bytes->size();
    // A hash damaged in place leaves the file's layout whole; it is a damaged file all the same.
    const bool damagedHash = IsDamagedPasswordHash(conf_.consolePassword);
    if (!whole || damagedHash) {
      // The first cause that applies is named: 7 fields read gives "it ends inside field 8 of …",
      // and 84 of 90 bytes consumed gives "6 bytes follow the last field".
      const std::string problem =
          fields < kConfFieldCount
              ? "it ends inside field " + std::to_string(fields + 1) + " of " + std::to_string(kConfFieldCount)
          : consumed != bytes->size() ? std::to_string(bytes->size() - consumed) + " bytes follow the last field"
                                      : "the console password in it is a damaged hash";
      // The fields already decoded stay in use; only the file is kept aside.
      notes.push_back(KeepDamagedDataFile(confPath, problem));
      // Only an intact hash is trusted from a damaged file: a cut or garbled field must never
      // turn into the empty password (or some other text that anyone could send).
      if (!IsPasswordHash(conf_.consolePassword)) LockConsolePassword(notes);
      // Dirty even when the hash was kept, so the next Save replaces the damaged file with a whole
      // one.
      dirty_ = true;
    }
    // A limit the log cannot live with (0 would empty it at every trim) is never used.
    if (!plugins::kLogLimitRange.Holds(conf_.logSizeLimit)) {
      // An out-of-range limit is logged, replaced by kDefaultLogSizeLimit, and marked dirty so
      // that Save stores the replacement.
      notes.push_back("The log size limit " + std::to_string(conf_.logSizeLimit) + " in Conf.dat is not one from " +
                      std::to_string(plugins::kLogLimitRange.least) + " to " +
                      std::to_string(plugins::kLogLimitRange.most) + " bytes: using " +
                      std::to_string(kDefaultLogSizeLimit));
      conf_.logSizeLimit = kDefaultLogSizeLimit;
      dirty_ = true;
    }
  }

  registry::Key key;
  const bool opened = registry::Key::Open(registry::HiveId::LocalMachine, kServiceRegistryKey, key).ok();
  // Starts from the current values, so anything the registry leaves alone keeps what port_,
  // Conf.dat and filter_ gave.
  EndpointSettings endpoint{port_, conf_.bindAddress, filter_, {}};
  if (opened) {
    endpoint = ApplyRegistryValues(endpoint, true, RegistryText(key, "ServerPort"),
                                   RegistryText(key, "ServerIP"), RegistryText(key, "IPFilter"));
  } else {
    // A key that cannot be opened resets the port and the filter but keeps Conf.dat's bind
    // address.
    endpoint = ApplyRegistryValues(endpoint, false, std::nullopt, std::nullopt, std::nullopt);
  }
  port_ = endpoint.port;
  // The registry's bind address replaces Conf.dat's in conf_ without marking it dirty; a later
  // Save writes it to Conf.dat.
  conf_.bindAddress = endpoint.bindAddress;
  filter_ = endpoint.filter;
  notes.insert(notes.end(), endpoint.notes.begin(), endpoint.notes.end());
  return notes;
}

bool ServiceSettings::Save(std::string* error) {
  ScopedLock lock(mutex_);
  // The file is encoded under the lock, so it holds one consistent state; on failure the dirty
  // flag stays set for a later try.
  if (!persist::WriteFileAtomic(dataFolder_ + kConfFileName, EncodeConf(conf_), 0600, error)) return false;
  dirty_ = false;
  return true;
}

std::string ServiceSettings::GetProxy() { return Get(conf_.proxy); }
void ServiceSettings::SetProxy(const std::string& proxy) { Set(conf_.proxy, proxy); }

std::vector<std::string> ServiceSettings::SeedConsolePassword() {
  // No notes while any password is held: a hash, a plain text or the locked value.
  if (!IsConsolePasswordUnset()) return {};
  const std::string path = ConsolePasswordPath();
  std::vector<std::string> notes;
  std::string why;
  // kExists goes on to read the file that was already there.
  switch (CreateConsolePasswordFileIfMissing(why)) {
    case persist::Creation::kCreated:
      notes.push_back("No console password was set: a new one was made in " + path +
                      " (readable only by the service's user); a console logs in with it");
      break;
    case persist::Creation::kExists: break;
    case persist::Creation::kFailed:
      notes.push_back("No console password is set and none could be made (" + why + "): console logins are refused");
      return notes;
  }
  const auto password = LoadConsolePasswordFile(why);
  // A refused file leaves the password empty, so CheckConsolePassword keeps refusing every
  // candidate.
  if (!password) {
    notes.push_back("No console password is set and " + why + ": console logins are refused until it is mended "
                    "and the service restarted");
    return notes;
  }
  std::string error;
  // On success, Conf.dat already holds the hash and the flag is clear; on failure,
  // SetConsolePassword keeps the hash in memory and marks it dirty.
  if (!StoreConsolePassword(*password, &error)) {
    // Taken all the same; the save tick writes it once the Data folder takes it.
    SetConsolePassword(*password);
    notes.push_back("The console password from " + path + " could not be stored in Conf.dat yet: " + error);
  }
  // Added in both cases, so a file just made and stored gives two notes.
  notes.push_back("The console password was set from " + path);
  return notes;
}

bool ServiceSettings::CheckConsolePassword(const std::string& candidate) {
  // Copied out so that the slow VerifyPassword runs without holding the lock.
  const std::string stored = Get(conf_.consolePassword);
  // The empty stored value is refused before any comparison, so while the password is unset even
  // the empty candidate fails.
  if (stored.empty() || !VerifyPassword(stored, candidate)) return false;
  if (!IsPasswordHash(stored)) {
    ScopedLock lock(mutex_);
    // Replaced only if no other call changed the password since the copy; the candidate hashed
    // here is the plain text it just matched.
    if (conf_.consolePassword == stored) {
      conf_.consolePassword = HashPassword(candidate);
      dirty_ = true;
    }
  }
  return true;
}

void ServiceSettings::SetConsolePassword(const std::string& password) {
  // The hash is made as the argument, before Set takes the lock.
  Set(conf_.consolePassword, HashPassword(password));
}

bool ServiceSettings::StoreConsolePassword(const std::string& password, std::string* error) {
  return StoreConsolePasswordHash(HashPassword(password), error);  // slow: hashed before the lock
}

bool ServiceSettings::StoreConsolePasswordHash(const std::string& hash, std::string* error) {
  ScopedLock lock(mutex_);
  // Works on a copy, so conf_ stays as it was if the write fails.
  ConfData changed = conf_;
  changed.consolePassword = hash;
  if (!persist::WriteFileAtomic(dataFolder_ + kConfFileName, EncodeConf(changed), 0600, error)) return false;
  conf_ = std::move(changed);
  // The written copy carries every other pending change as well, so the file now matches conf_ and
  // the flag can be cleared.
  dirty_ = false;
  return true;
}

bool ServiceSettings::IsConsolePasswordLocked() { return IsLockedPassword(Get(conf_.consolePassword)); }
bool ServiceSettings::IsConsolePasswordUnset() { return Get(conf_.consolePassword).empty(); }

uint32_t ServiceSettings::GetServerPort() { return Get(port_); }
std::string ServiceSettings::GetServerIP() { return Get(conf_.bindAddress); }
IpFilter ServiceSettings::GetIpFilter() { return Get(filter_); }

int32_t ServiceSettings::GetLogSizeLimit() { return Get(conf_.logSizeLimit); }
void ServiceSettings::SetLogSizeLimit(int32_t bytes) { Set(conf_.logSizeLimit, bytes); }
int32_t ServiceSettings::GetRetryLimit() { return Get(conf_.retryLimit); }
void ServiceSettings::SetRetryLimit(int32_t count) { Set(conf_.retryLimit, count); }
int32_t ServiceSettings::GetVersionCheckDays() { return Get(conf_.versionCheckDays); }
void ServiceSettings::SetVersionCheckDays(int32_t days) { Set(conf_.versionCheckDays, days); }
int32_t ServiceSettings::GetLastVersionCheck() { return Get(conf_.lastVersionCheck); }
void ServiceSettings::SetLastVersionCheck(int32_t seconds) { Set(conf_.lastVersionCheck, seconds); }
int32_t ServiceSettings::GetForcedUpdateDays() { return Get(conf_.forcedUpdateDays); }
void ServiceSettings::SetForcedUpdateDays(int32_t days) { Set(conf_.forcedUpdateDays, days); }
int32_t ServiceSettings::GetLastForcedUpdate() { return Get(conf_.lastForcedUpdate); }
void ServiceSettings::SetLastForcedUpdate(int32_t seconds) { Set(conf_.lastForcedUpdate, seconds); }
EventMask ServiceSettings::GetEventMask() { return Get(conf_.eventMask); }
void ServiceSettings::SetEventMask(const EventMask& mask) { Set(conf_.eventMask, mask); }

bool ServiceSettings::IsEventEnabled(uint16_t code) {
  ScopedLock lock(mutex_);
  // Reads the mask in place under the lock instead of copying it out as GetEventMask does.
  return plugins::IsEventEnabled(conf_.eventMask, code);
}

uint32_t ServiceSettings::GetHaMode() { return Get(conf_.haMode); }
void ServiceSettings::SetHaMode(uint32_t mode) { Set(conf_.haMode, mode); }
std::string ServiceSettings::GetLogFolder() { return Get(logFolder_); }
std::string ServiceSettings::GetDataFolder() { return Get(dataFolder_); }
bool ServiceSettings::IsDirty() { return Get(dirty_); }
ConfData ServiceSettings::Snapshot() { return Get(conf_); }

}  // namespace velmora::engine
