#pragma once
// Which page receives each kind-2 answer of the service, and as which notice. The list codes
// also carry the items of the list requests (one add-code answer per item).

#include <array>
#include <cstdint>
#include <span>

#include "console/sheet/page_messages.h"

namespace velmora::tessaly {

struct AnswerRoute {
  uint16_t code;
  PageMessage message;
  std::array<uint32_t, 4> pages;  // in delivery order; unused places are 0
  uint8_t pageCount;

  std::span<const uint32_t> Pages() const { return {pages.data(), pageCount}; }
};

// Every routed code once.
std::span<const AnswerRoute> AnswerRoutes();
// The route of a kind-2 code; null for a code that no page takes.
const AnswerRoute* FindAnswerRoute(uint16_t code);

}  // namespace velmora::tessaly
