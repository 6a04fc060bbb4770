#pragma once
// Reference-counted interfaces. An interface is an abstract class with a static `kIid`; objects
// implement one or more of them through ComObject, which provides reference counting and
// QueryInterface. ComPtr holds one reference.

#include <atomic>
#include <cstdint>
#include <exception>
#include <new>
#include <tuple>
#include <utility>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

namespace velmora::com {

struct IUnknown {
  static constexpr Guid kIid = Guid::Literal("{00000000-0000-0000-C000-000000000046}");
  virtual HRESULT QueryInterface(const Guid& iid, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
  static constexpr Guid kIid = Guid::Literal("{00000001-0000-0000-C000-000000000046}");
  virtual HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** out) = 0;
  virtual HRESULT LockServer(bool lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// Counts the live objects and server locks of the module it is linked into, for DllCanUnloadNow.
std::atomic<long>& ModuleObjectCount();

// Runs `body`, turning any exception into a result code so that none crosses a module boundary.
template <typename F>
HRESULT ComTry(F&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Adopts a pointer that already carries a reference for us.
  static ComPtr Adopt(T* p) {
    ComPtr c;
    c.p_ = p;
    return c;
  }
  ComPtr(const ComPtr& other) : p_(other.p_) {
    if (p_) p_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~ComPtr() { Reset(); }

  void Reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }
  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For calls that hand out a new reference through a void** out parameter.
  void** PutVoid() {
    Reset();
    return reinterpret_cast<void**>(&p_);
  }

  template <typename U>
  HRESULT As(ComPtr<U>& out) const {
    if (!p_) return E_POINTER;
    return p_->QueryInterface(U::kIid, out.PutVoid());
  }

 private:
  T* p_ = nullptr;
};

// Implements IUnknown for a class that derives from the listed interfaces.
template <typename... Interfaces>
class ComObject : public Interfaces... {
 public:
  ComObject() { ++ModuleObjectCount(); }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT QueryInterface(const Guid& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IUnknown::kIid) {
      *out = static_cast<IUnknown*>(static_cast<FirstInterface*>(this));
    } else {
      (void)((iid == Interfaces::kIid && !*out ? (*out = static_cast<Interfaces*>(this), true) : false) || ...);
    }
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override {
    const uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObject() { --ModuleObjectCount(); }

 private:
  using FirstInterface = std::tuple_element_t<0, std::tuple<Interfaces...>>;
  std::atomic<uint32_t> refs_{0};
};

// Creates a T and returns the interface `iid` of it, the usual body of a class factory.
template <typename T, typename... Args>
HRESULT CreateComObject(const Guid& iid, void** out, Args&&... args) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return ComTry([&]() -> HRESULT {
    T* object = new T(std::forward<Args>(args)...);
    object->AddRef();
    const HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
  });
}

}  // namespace velmora::com
