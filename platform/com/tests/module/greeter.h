/*
 * Declares the test interface and the four class ids that the test module registers and the
 * activation tests create.
 */
#pragma once
// The interface of the test module's classes.
#include <cstdint>

#include "platform/com/unknown.h"

struct ITestGreeter : velmora::com::IUnknown {
  // ComObject's QueryInterface matches this kIid to hand out the interface.
  static constexpr velmora::com::Guid kIid = velmora::com::Guid::Literal("{6B1F2C3A-0D4E-4F50-9A61-7B8C9D0E1F20}");
  virtual velmora::com::HRESULT GetID(int32_t* id) = 0;

 protected:
  // Protected and non-virtual: an object is freed only by its last Release, never by deleting an
  // interface pointer.
  ~ITestGreeter() = default;
};

inline constexpr velmora::com::Guid kGreeterOneClsid = velmora::com::Guid::Literal("{11111111-2222-3333-4444-555555555501}");
inline constexpr velmora::com::Guid kGreeterTwoClsid = velmora::com::Guid::Literal("{11111111-2222-3333-4444-555555555502}");
inline constexpr velmora::com::Guid kThrowingClsid = velmora::com::Guid::Literal("{11111111-2222-3333-4444-555555555503}");
inline constexpr velmora::com::Guid kRefusingClsid = velmora::com::Guid::Literal("{11111111-2222-3333-4444-555555555504}");
