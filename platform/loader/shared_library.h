#pragma once
// A system library opened when a feature first needs it instead of being linked into the program.
// A linked library is mapped and relocated in every process at start, and its relocated tables
// stay resident whether or not the process ever calls it: OpenSSL alone costs the service about
// 1.7 MB that way, although most installations update their names over plain HTTP. Opening the
// library at the first call moves that cost to the processes that use it.
//
// A library once opened stays open for the life of the process: the functions taken from it may
// be held anywhere.

#include <string>

namespace velmora::loader {

class SharedLibrary {
 public:
  // Opens the library by its file name as the dynamic loader searches for it ("libssl.so.3").
  explicit SharedLibrary(const char* fileName);

  // False when the library could not be opened or a function was missing; Error() says which.
  bool Usable() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

  // Sets `function` to the library's function `name`, or to null (and the library unusable)
  // when it has none. Does nothing once the library is unusable.
  template <typename Function>
  void Resolve(const char* name, Function& function) {
    function = reinterpret_cast<Function>(Symbol(name));
  }

 private:
  void* Symbol(const char* name);

  std::string fileName_;
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace velmora::loader
