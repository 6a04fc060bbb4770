// A plug-in module used only by tests: two greeter classes answering different ids, a class
// whose construction throws, and one whose factory refuses.
#include <stdexcept>

#include "platform/com/module.h"
#include "platform/com/tests/module/greeter.h"

namespace {

using namespace velmora::com;

template <int32_t Id>
class Greeter final : public ComObject<ITestGreeter> {
 public:
  HRESULT GetID(int32_t* id) override {
    if (!id) return E_POINTER;
    *id = Id;
    return S_OK;
  }
};

class Throwing final : public ComObject<ITestGreeter> {
 public:
  Throwing() { throw std::runtime_error("construction fails"); }
  HRESULT GetID(int32_t*) override { return E_FAIL; }
};

const ClassInfo kClasses[] = {
    {kGreeterOneClsid, "GreeterOne", false, [](const Guid& iid, void** out) { return CreateComObject<Greeter<1>>(iid, out); }},
    {kGreeterTwoClsid, "GreeterTwo", true, [](const Guid& iid, void** out) { return CreateComObject<Greeter<2>>(iid, out); }},
    {kThrowingClsid, "Throwing", false, [](const Guid& iid, void** out) { return CreateComObject<Throwing>(iid, out); }},
    {kRefusingClsid, "Refusing", false, [](const Guid&, void** out) { *out = nullptr; return E_OUTOFMEMORY; }},
};

const ModuleInfo& Module() {
  static const ModuleInfo info{"ComTest", Guid::Literal("{11111111-2222-3333-4444-5555555555AA}"),
                               Guid::Literal("{11111111-2222-3333-4444-5555555555BB}"), kClasses};
  return info;
}

}  // namespace

VELMORA_COM_MODULE(Module())

// Whether the module's own copy of the stop signal is raised: shows that the loader handed it the
// host's descriptor.
VELMORA_COM_EXPORT bool TestModuleStopRaised() { return velmora::stop::StopRaised(); }
