// The engine's writes of Conf.dat: the save tick's and the stop's, and the console's changes of
// the settings, each written before the console is told it is made.
#include "service/engine/core/monitor_engine.h"
#include "service/engine/settings/password_hash.h"

namespace velmora::engine {

bool MonitorEngine::SaveSettings() {
  ScopedLock lock(lock_);
  std::string error;
  if (ctx_.settings.Save(&error)) {
    waiting_.Saved(kConfFile);
    return true;
  }
  LogNotWritten(kConfFileName, kConfFile, error);
  waiting_.TakeBack(kConfFile, error);
  return false;
}

bool MonitorEngine::StoreConsolePassword(const std::string& password, std::string* error) {
  const std::string hash = HashPassword(password);  // slow: hashed before the engine lock is taken
  ScopedLock lock(lock_);
  if (!ctx_.settings.StoreConsolePasswordHash(hash, error)) return false;
  // The file was written from the settings as they stand: the changes waiting for it are in it.
  waiting_.Saved(kConfFile);
  return true;
}

}  // namespace velmora::engine
