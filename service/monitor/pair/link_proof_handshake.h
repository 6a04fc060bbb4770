#pragma once
// What the standby server reads from a connection before it opens a session: the key proof. The
// active's challenge is answered with the standby's own challenge and proof; the active's proof
// opens the session. Anything else, or a wrong proof, closes the connection. Wrong proofs make
// each later challenge from the same address wait out its back-off (GuessGuard) and are counted in
// the log without letting a crowd flood it. A connection whose challenge came is never dropped from
// a full waiting pool for a newcomer that has sent nothing.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "service/monitor/pair/link_key.h"
#include "service/server/guess_guard.h"
#include "service/server/handshake.h"

namespace velmora::pair {

class LinkProofHandshake : public server::Handshake {
 public:
  using LogLine = std::function<void(const std::string&)>;

  LinkProofHandshake(const LinkKey& key, server::GuessGuard& guard, std::string peer, LogLine log)
      : key_(key), guard_(guard), peer_(std::move(peer)), log_(std::move(log)) {}
  Step Offer(const wire::ProtocolMessage& message, std::vector<wire::ProtocolMessage>& replies) override;
  // A challenge of the right size has come (answered, or waiting out its address's back-off).
  bool Begun() const override { return begun_; }

 private:
  Step Answer(std::span<const uint8_t> challenge, std::vector<wire::ProtocolMessage>& replies);
  Step Check(std::span<const uint8_t> proof);

  const LinkKey& key_;
  server::GuessGuard& guard_;
  std::string peer_;
  LogLine log_;
  std::optional<Clock::time_point> turn_;  // when the challenge may be answered, once it had to wait
  bool begun_ = false;
  bool answered_ = false;
  std::vector<uint8_t> ownChallenge_;
  std::vector<uint8_t> peerChallenge_;
};

}  // namespace velmora::pair
