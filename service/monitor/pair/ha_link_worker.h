#pragma once
// The one thread of the high-availability link pool. It owns the active node's connection to its
// standby and every send to the standby's sessions; other threads only queue HaCommand jobs for
// it. While the active's link is open it also waits on the link and hands each message from the
// standby to the engine's active side.
//
// A link that ends without a disconnect being asked for (the standby closed it, went silent or
// sent a broken frame) keeps the connect request and the production address: the thread tries
// the link again by itself (relink_schedule.h). While the node holds the production address, in
// whatever mode, its interface is listened to for another machine announcing it (claim_watch.h).
// The log says each change of the link's state once.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "service/monitor/pair/link_commands.h"
#include "service/monitor/pair/pair_role.h"
#include "service/engine/pools/worker_pool.h"
#include "protocol/wire/framed_socket.h"
#include "service/monitor/pair/standby_server.h"
#include "service/monitor/pair/link_key.h"
#include "service/monitor/pair/claim_watch.h"
#include "service/monitor/pair/relink_schedule.h"

namespace velmora::pair {

// Reads the pair's key; the default reads the key file.
using LinkKeySource = std::function<std::optional<LinkKey>(std::string& why)>;

class HaLinkWorker : public engine::JobWorker<HaCommand> {
 public:
  HaLinkWorker(PairRole& pair, StandbyServer& server,
               engine::RecordQueue<HaCommand>& queue, LinkKeySource keySource = LoadLinkKey);
  ~HaLinkWorker() override;

  void Handle(HaCommand& command) override;
  // Takes queued commands first, also when stopping; while the active's link is open, waits on
  // the link too and handles what arrives.
  bool WaitForJob(engine::RecordQueue<HaCommand>& queue, HaCommand& out,
                  const std::function<bool()>& stop) override;

 private:
  void Queue(uint32_t command, wire::ProtocolMessage message = {});
  bool ActiveRole() const;
  void Connect();
  // Makes the link; false with the cause in `why`.
  bool Link(const ha::ActiveFields& active, std::string& why);
  // The key proof on a fresh connection; false when the standby did not prove the key.
  bool ProveKey(const LinkKey& key, std::string& why);
  bool SendHello();
  // A disconnect asked for, and why: the node leaves its production role for that cause.
  void Disconnect(LeaveCause cause);
  void SendLink(const wire::ProtocolMessage& message);
  void ReadLink();
  // The link closed by itself; `brokenMessage` when a frame held no message.
  void LinkEnded(bool brokenMessage);
  // When the link is to be tried again by itself; nothing when it is not.
  std::optional<RelinkSchedule::Clock::time_point> NextRelink() const;
  // Listens on the production interface while the node holds the production address there
  // (looked at again after every command, whenever the link's state changes and after the
  // standby's messages).
  void UpdateClaimWatch();
  void ToConsoles(uint16_t code, std::vector<uint8_t> data);
  void StartListen();
  void StopListen();

  PairRole& pair_;
  StandbyServer& server_;
  engine::RecordQueue<HaCommand>& queue_;
  LinkKeySource keySource_;
  bool attached_ = false;
  bool connectRequested_ = false;
  wire::FramedSocket link_;
  RelinkSchedule relink_;
  // Why the last try to link failed, as logged; the same cause again is not logged again.
  std::string lastFailure_;
  std::unique_ptr<ClaimWatch> claimWatch_;
  bool claimWatchRefused_ = false;  // logged once until a watch opens again
};

}  // namespace velmora::pair
