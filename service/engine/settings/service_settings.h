#pragma once
// The service's own configuration: where its files live, the outgoing proxy, the console
// password, the console server's endpoint and client filter, the log limit, the retry limit, the
// version-check and forced-update schedules, the event mask and the high-availability mode.
// Most of it lives in Conf.dat in the Data folder; the endpoint and filter come from the
// registry. Every accessor takes the settings lock for its own duration and copies in or out;
// setters mark the settings dirty.

#include <string>
#include <utility>
#include <vector>

#include "service/engine/settings/conf_file.h"
#include "service/engine/settings/registry_values.h"
#include "service/engine/sync/sync_mutex.h"

namespace velmora::engine {

class ServiceSettings {
 public:
  // Builds the data folders below the machine root's common application data folder.
  ServiceSettings();

  // Conf.dat, then the registry values. Returns lines for the log about values that were not
  // usable (the log is opened after the settings). A Conf.dat that cannot be read whole is kept
  // aside and what could be read is used, except that a console password that is not an intact
  // hash becomes the locked value: no console logs in until Conf.dat is removed.
  std::vector<std::string> Load();
  // Writes Conf.dat whole and atomically; the dirty flag is cleared only when that worked.
  // `error`, when given, receives why it did not.
  bool Save(std::string* error = nullptr);
  // Sets one Conf.dat field (the settings become dirty); returns what it held before, so that the
  // change can be taken back.
  template <typename T>
  T Exchange(T ConfData::*field, T value) {
    ScopedLock lock(mutex_);
    std::swap(conf_.*field, value);
    dirty_ = true;
    return value;
  }

  std::string GetProxy();
  void SetProxy(const std::string& proxy);

  // When no console password is set (no Conf.dat, or its password empty), takes the
  // installation's password from its file, making the file first when there is none, and stores
  // its hash in Conf.dat; the file stays as it is. A password already set is kept. Returns lines
  // for the log. A file that is refused leaves the password unset, and every login refused.
  std::vector<std::string> SeedConsolePassword();

  // True when `candidate` is the console password. A password stored by an older version in
  // plain text is replaced by its hash on the first match. Nothing matches while no password is
  // set: the service never takes the empty password, since a console can run scripts as the
  // service's user.
  bool CheckConsolePassword(const std::string& candidate);
  void SetConsolePassword(const std::string& password);
  // A console's password change: Conf.dat is written with the new password first, and only when
  // that worked does the password change. False, with `error` set, when the file could not be
  // written: the password stays what it was.
  bool StoreConsolePassword(const std::string& password, std::string* error);
  // The same with the password's hash (HashPassword), made by the caller.
  bool StoreConsolePasswordHash(const std::string& hash, std::string* error);
  // True while the stored password is the locked value of a damaged Conf.dat.
  bool IsConsolePasswordLocked();
  // True while no console password is set (its file was refused or could not be made).
  bool IsConsolePasswordUnset();

  uint32_t GetServerPort();
  std::string GetServerIP();
  IpFilter GetIpFilter();

  int32_t GetLogSizeLimit();
  void SetLogSizeLimit(int32_t bytes);
  int32_t GetRetryLimit();
  void SetRetryLimit(int32_t count);
  int32_t GetVersionCheckDays();
  void SetVersionCheckDays(int32_t days);
  int32_t GetLastVersionCheck();
  void SetLastVersionCheck(int32_t seconds);
  int32_t GetForcedUpdateDays();
  void SetForcedUpdateDays(int32_t days);
  int32_t GetLastForcedUpdate();
  void SetLastForcedUpdate(int32_t seconds);
  EventMask GetEventMask();
  void SetEventMask(const EventMask& mask);
  // An event is notified when bit (code & 0xFF) of byte (code >> 8) of the mask is set.
  bool IsEventEnabled(uint16_t code);
  uint32_t GetHaMode();
  void SetHaMode(uint32_t mode);

  // Folder texts, each ending with "/" (empty when the folders could not be made: files are then
  // opened by their bare names).
  std::string GetLogFolder();
  std::string GetDataFolder();
  bool IsDirty();

  // The Conf.dat fields as they stand (for tests and diagnostics).
  ConfData Snapshot();

 private:
  // Stores the locked password in place of one that could not be read; under the lock.
  void LockConsolePassword(std::vector<std::string>& notes);
  template <typename T>
  void Set(T& field, const T& value) {
    ScopedLock lock(mutex_);
    field = value;
    dirty_ = true;
  }
  template <typename T>
  T Get(const T& field) {
    ScopedLock lock(mutex_);
    return field;
  }

  SyncMutex mutex_;
  std::string logFolder_;
  std::string dataFolder_;
  ConfData conf_;
  uint32_t port_ = kDefaultConsolePort;
  IpFilter filter_;
  bool dirty_ = false;
};

}  // namespace velmora::engine
