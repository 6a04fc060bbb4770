#include "service/program/quiet_release.h"

#include <algorithm>
#include <utility>

namespace velmora::program {

QuietRelease::QuietRelease(int quietLooks, Actions actions)
    : quietLooks_(std::max(quietLooks, 2)), actions_(std::move(actions)), seen_(actions_.activity()) {}

void QuietRelease::Look(int looks) {
  const uint64_t activity = actions_.activity();
  if (activity != seen_) {
    seen_ = activity;
    quiet_ = 0;
    released_ = false;
    return;
  }
  if (released_) return;
  if (quiet_ == 0) {
    // The first quiet look notes the unused modules; their unloading needs a later look. With
    // none waiting, the heap is all there is to release, and it goes now.
    quiet_ = 1;
    if (actions_.lookAtModules()) return;
  } else {
    quiet_ = std::min(quiet_ + std::max(looks, 1), quietLooks_);
    if (quiet_ < quietLooks_) return;
    actions_.lookAtModules();
  }
  actions_.trimHeap();
  released_ = true;
}

}  // namespace velmora::program
