#pragma once
// Lets go of what an idle service does not need, once it has been quiet for a while: plug-in
// modules that no item uses (loaded only to find an item's class, or whose items went) and the
// free pages malloc holds (the buffers of a round). Quiet means that no plug-in object was made:
// an update round, a console adding items or finding their classes all make some. The upkeep
// timer looks every minute; the work is done once per quiet spell, not at every look, and at the
// first quiet look when no module waits for a second one (after a round, whose modules all stay
// in use, the heap is trimmed then, without a wake-up of its own). What the next round needs
// (the items' modules, the registry as parsed, the classes found) stays, so the first round after
// a quiet hour runs as fast as any other.

#include <cstdint>
#include <functional>

namespace velmora::program {

// Looks without a plug-in object made before the release (one look a minute).
inline constexpr int kQuietLooks = 3;

class QuietRelease {
 public:
  struct Actions {
    std::function<uint64_t()> activity;  // moves whenever a plug-in object is made
    // A look of the module unloading: a module goes when it was unused at two such looks with no
    // object made between them, so the first quiet look notes the unused ones and the release
    // makes the second. True when some module was found unused and waits for a later look.
    std::function<bool()> lookAtModules;
    std::function<void()> trimHeap;  // gives malloc's free pages back: the rest of the release
  };

  // `quietLooks` (at least 2: modules need two looks a minute apart) quiet looks in a row end a
  // quiet spell with the release. The service is taken to be released when this is built.
  QuietRelease(int quietLooks, Actions actions);

  // At every upkeep minute. `looks` above 1: the upkeep timer skipped looks that could only have
  // been quiet (it skips them only while nothing is done, see VelmoraService::DeferWhenIdle), and
  // they count as made; the modules are still noted at one look and unloaded at a later one.
  void Look(int looks = 1);
  // The looks still to come before the release, the next one included; 0 once released.
  int LooksLeft() const { return released_ ? 0 : quietLooks_ - quiet_; }
  // The quiet looks made so far in this spell (the first one noted the unused modules).
  int QuietLooks() const { return quiet_; }
  // True once the quiet spell's release is done (and until a plug-in object is made): the looks
  // have nothing to do until then.
  bool Released() const { return released_; }

 private:
  const int quietLooks_;
  Actions actions_;
  uint64_t seen_;
  int quiet_ = 0;
  bool released_ = true;
};

}  // namespace velmora::program
