#pragma once
// The two high-availability records the service keeps for its whole life: ActiveData (the
// active role's settings and the release action in force) and StandbyData (the standby role's
// settings and its monitored servers). Each has its own mutex, taken by every accessor, so the
// link thread may read them without the engine's lock. Setters of stored fields mark a record
// dirty; writing it clears the flag. The run-time fields (takeover context, release action,
// pending flag, session ids, failure counts) are not stored.

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/ha/ha_records.h"
#include "service/monitor/pair/ha_record.h"
#include "service/monitor/pair/release_state.h"

namespace velmora::pair {

// The active role's record and the release action in force.
class ActiveData : public HaRecord<ha::ActiveFields, ha::ReadActive, ha::WriteActive> {
 public:
  // Every field to its default; the release action -1 and the takeover context 0.
  void Reset();

  // The computer ID with its terminating zero; false when it is empty.
  bool GetComputerId(std::string& withZero) const;

  uint32_t TakeoverContext() const;
  void SetTakeoverContext(uint32_t context);
  int32_t ReleaseAction() const;
  void SetReleaseAction(int32_t action);

 private:
  uint32_t takeoverContext_ = 0;
  int32_t releaseAction_ = kNoReleaseAction;
};

// What FindServerForCheck answers: the server whose bound check asks for a fail-over.
struct FailoverTarget {
  uint32_t session = 0;
  std::string name;
};

// The standby role's record with its monitored servers, and whether a fail-over is pending.
class StandbyData : public HaRecord<ha::StandbyFields, ha::ReadStandby, ha::WriteStandby> {
 public:
  void Reset();

  bool Pending() const;
  void SetPending(bool pending);

  // A copy of the server with that name.
  std::optional<ha::MonitoredServer> FindServer(const std::string& name) const;
  // The session of the named server; 0 when it has none or there is no such server.
  uint32_t GetServerSession(const std::string& name) const;
  // The named server gets the session; when connected and its procedure is ha::FAILOVER_QUERY_IP,
  // also the address and mask. False when no server has that name.
  bool SetServerConnection(const std::string& name, uint32_t session, bool connected, uint32_t address,
                           uint32_t mask);
  // Replaces the server of the same name by `server`; false when there is none.
  bool UpdateServer(const ha::MonitoredServer& server);
  // Counts a failure of the check with `key` on the servers in list order, up to the first one
  // whose bound check now exceeds its threshold, which is the answer.
  std::optional<FailoverTarget> FindServerForCheck(uint32_t key);
  // A copy of the first server that is taken over.
  std::optional<ha::MonitoredServer> FindTakenOverServer() const;

 private:
  ha::MonitoredServer* Find(const std::string& name);
  bool pending_ = false;
};

}  // namespace velmora::pair
