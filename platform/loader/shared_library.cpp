#include "platform/loader/shared_library.h"

#include <dlfcn.h>

namespace velmora::loader {

SharedLibrary::SharedLibrary(const char* fileName) : fileName_(fileName) {
  // Never closed: see the header. RTLD_LOCAL keeps its symbols from resolving anyone else's.
  handle_ = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = ::dlerror();
    error_ = why ? why : fileName_ + " cannot be opened";
  }
}

void* SharedLibrary::Symbol(const char* name) {
  if (!Usable()) return nullptr;
  ::dlerror();
  void* address = ::dlsym(handle_, name);
  if (!address) error_ = fileName_ + " has no function " + name;
  return address;
}

}  // namespace velmora::loader
