#pragma once
// The pages that registered with the sheet, in registration order. A lookup by id takes the
// first entry with that id; entries are never removed.

#include <cstdint>
#include <vector>

#include "console/sheet/page_receiver.h"

namespace velmora::tessaly {

class PageRegistry {
 public:
  struct Entry {
    uint32_t id;
    PageReceiver* page;
  };

  // A null page is ignored.
  void Register(uint32_t id, PageReceiver* page) {
    if (page) entries_.push_back({id, page});
  }
  PageReceiver* Find(uint32_t id) const {
    for (const Entry& entry : entries_) {
      if (entry.id == id) return entry.page;
    }
    return nullptr;
  }
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

}  // namespace velmora::tessaly
