#pragma once
// Running the test program's event loop until a condition holds, for tests that wait on a real
// service or peer.

#include <chrono>
#include <functional>

namespace velmora::tessaly::testing {

// Processes events until `condition` holds or `timeout` passes; the condition's last value.
bool PumpUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Processes events for a while.
void Pump(std::chrono::milliseconds duration);

}  // namespace velmora::tessaly::testing
