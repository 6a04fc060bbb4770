#pragma once
// Bounds recursion by the stack the running thread really has: the parser and the interpreter
// stop with "Out of stack space" well before the end of it, whatever size the host gave the
// thread and however large the build's frames are.

#include <cstddef>
#include <cstdint>

namespace velmora::script {

class StackLimit {
 public:
  // Measures from the caller's position: what is left of the thread's stack, less a reserve for
  // the library functions and objects called at the deepest point.
  StackLimit();
  // True when the caller is deeper than the allowance.
  bool Exceeded() const;

 private:
  uintptr_t start_ = 0;
  size_t allowance_ = 0;
};

}  // namespace velmora::script
