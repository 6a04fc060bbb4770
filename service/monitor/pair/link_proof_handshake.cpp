/*
 * Runs the standby's side of the key proof one message at a time. First, a challenge of exactly
 * kChallengeSize is answered with this side's own challenge and proof. Then the active's proof is
 * checked. answered_ keeps the two steps in that order, and any message out of turn is refused.
 */
#include "service/monitor/pair/link_proof_handshake.h"

#include "platform/crypto/hmac_sha256.h"
#include "service/monitor/pair/standby_link_codes.h"
#include "protocol/wire/message_codes.h"

namespace velmora::pair {

using wire::ProtocolMessage;

namespace {

const char* const kNotAProof = "a message that is not part of the key proof";

}  // namespace

server::Handshake::Step LinkProofHandshake::Offer(const ProtocolMessage& message,
                                                  std::vector<ProtocolMessage>& replies) {
  const auto data = message.Data();
  if (message.Kind() == wire::MSG_KIND_DATA) {
    // A second challenge after the answer is refused. begun_ is raised even when the guard then
    // makes the challenge wait.
    if (!answered_ && message.Code() == HA_AUTH_CHALLENGE && data.size() == kChallengeSize) {
      begun_ = true;
      return Answer(data, replies);
    }
    if (answered_ && message.Code() == HA_AUTH_PROOF) return Check(data);
  }
  return {Next::kRefuse, {}, kNotAProof};
}

server::Handshake::Step LinkProofHandshake::Answer(std::span<const uint8_t> challenge,
                                                 std::vector<ProtocolMessage>& replies) {
  // When the guard holds this address back, it leaves in turn_ when the challenge may be answered.
  // answered_ stays false, so the challenge is taken again when it is offered then.
  if (!guard_.Admit(peer_, Clock::now(), turn_)) return {Next::kLater, *turn_, {}};
  auto own = crypto::RandomBytes(kChallengeSize);
  if (!own) return {Next::kRefuse, {}, "no challenge of its own could be made"};
  ownChallenge_ = std::move(*own);
  peerChallenge_.assign(challenge.begin(), challenge.end());
  std::vector<uint8_t> answer = ownChallenge_;
  const auto proof = LinkProof(key_, LinkRole::kStandby, peerChallenge_, ownChallenge_);
  if (proof.empty()) return {Next::kRefuse, {}, "no proof of its own could be made"};
  answer.insert(answer.end(), proof.begin(), proof.end());
  replies.push_back(ProtocolMessage(wire::MSG_KIND_DATA, HA_AUTH_ANSWER, std::move(answer)));
  answered_ = true;
  return {};
}

server::Handshake::Step LinkProofHandshake::Check(std::span<const uint8_t> proof) {
  // Here this side is the verifier, so its own challenge comes first. This is the reverse of the
  // order it used for its own proof in Answer.
  if (CheckLinkProof(key_, LinkRole::kActive, ownChallenge_, peerChallenge_, proof)) return {Next::kOpen, {}, {}};
  // The guard returns the log lines to write for a wrong proof. The refusal itself carries no
  // reason text.
  for (const std::string& line : guard_.Refused(peer_, Clock::now())) log_(line);
  return {Next::kRefuse, {}, {}};
}

}  // namespace velmora::pair
