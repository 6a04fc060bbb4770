#pragma once
// An engine fixture with the pair's role over it, whose link commands the test takes from a
// queue nothing else reads.
#include "service/engine/core/tests/engine_fixture.h"
#include "service/monitor/pair/pair_role.h"

namespace velmora::pair {

struct PairFixture : engine::EngineFixture {
  engine::RecordQueue<HaCommand> ha;
  PairRole pair;

  explicit PairFixture(PairContext context = {}) : pair(engine, std::move(context)) { pair.SetLinkQueue(&ha); }
};

}  // namespace velmora::pair
