#pragma once
// The answers the console acts on only when it asked for them: the login's, a password change's,
// a version check's, the log text, and a change the service could not save. Each request of
// those kinds that leaves is counted; an answer takes one request of its kind, and an answer that
// no request is waiting for is not acted on, so a service that sends them unasked opens no files
// and no boxes. A setting's change that was saved has no answer (the mode's aside): it stays
// counted until the connection ends, so a service can show at most one box for each one sent.

#include <cstdint>
#include <map>

#include "protocol/wire/protocol_message.h"

namespace velmora::tessaly {

class AwaitedAnswers {
 public:
  // A request left.
  void Asked(uint16_t requestCode);
  // Whether an answer is acted on: true for answers that need no request, and for an awaited
  // answer whose request is waiting (which it then takes). A change's answer takes its request
  // whether it tells that the change was saved or that it was not.
  bool Take(const wire::ProtocolMessage& answer);
  bool Waiting(uint16_t requestCode) const;
  // The connection ended: no request waits any more.
  void Clear() { waiting_.clear(); }

 private:
  bool TakeOne(uint16_t requestCode);

  std::map<uint16_t, uint32_t> waiting_;  // request code -> requests without answer
};

}  // namespace velmora::tessaly
