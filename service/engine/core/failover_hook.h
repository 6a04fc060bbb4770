#pragma once
// What a failed service check needs of the standby side of high availability. The engine holds
// one hook; without one (a build or a node without a standby server) nothing is asked.

#include <cstdint>

namespace velmora::engine {

class FailoverHook {
 public:
  virtual ~FailoverHook() = default;
  // True while the standby server has at least one connected active node.
  virtual bool HasActiveNodes() = 0;
  // Counts a failure of the check with this fail-over key toward a fail-over of the active node
  // bound to it, and asks that node to release once its threshold is passed. Called with the
  // engine lock held.
  virtual void RequestFailover(uint32_t checkKey) = 0;
};

}  // namespace velmora::engine
