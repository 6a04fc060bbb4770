/*
 * Builds a plug-in module's server entry points from its ModuleInfo. Class-object lookup hands out
 * a ClassFactory around the matching class's create function. Registration writes the ClassesRoot
 * keys derived from the library name and each class, and unregistration deletes them, each inside
 * one registry::EditHive callback that reports through its `changed` flag. Unload readiness reads
 * the module's shared live-object count, and ModulePathOf finds the file that registration names.
 */
#include "platform/com/module.h"

#include <dlfcn.h>

#include <cstdlib>

#include "platform/registry/registry.h"

namespace velmora::com {

namespace {

using registry::Hive;
using registry::HiveId;
using registry::Status;
using registry::Value;

// Holds only the create function; being a ComObject itself, a live factory also counts toward
// ModuleObjectCount.
class ClassFactory final : public ComObject<IClassFactory> {
 public:
  explicit ClassFactory(HRESULT (*create)(const Guid&, void**)) : create_(create) {}

  HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** out) override {
    // `out` is cleared before the aggregation check so the caller sees null on every failure.
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // A throw in create_ comes back as a code, e.g. the test module's throwing constructor yields
    // E_FAIL.
    return ComTry([&] { return create_(iid, out); });
  }
  HRESULT LockServer(bool lock) override {
    // Locks share the live-object counter, so a locked server keeps ModuleCanUnloadNow at S_FALSE;
    // each LockServer(false) has to pair with an earlier LockServer(true).
    if (lock) {
      ++ModuleObjectCount();
    } else {
      --ModuleObjectCount();
    }
    return S_OK;
  }

 private:
  HRESULT (*create_)(const Guid&, void**);
};

// Library "ComTest" and class "GreeterTwo" give "ComTest.GreeterTwo"; the versioned ProgID appends
// ".1".
std::string ProgId(const ModuleInfo& module, const ClassInfo& cls) {
  return std::string(module.libraryName) + "." + std::string(cls.className);
}

// Keeps what follows the last '/', or the whole path if there is none: "/x/ComTest.so" gives
// "ComTest.so".
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An existing unnamed value is overwritten in place, so registering again updates the key rather
// than adding a second default.
void SetDefault(Hive& hive, const std::string& key, const std::string& text) {
  auto& data = hive.CreateKey(key);
  if (Value* v = data.Find("")) {
    *v = Value::String(text);
  } else {
    data.values.emplace_back("", Value::String(text));
  }
}

void SetNamed(Hive& hive, const std::string& key, const std::string& name, const std::string& text) {
  auto& data = hive.CreateKey(key);
  if (Value* v = data.Find(name)) {
    *v = Value::String(text);
  } else {
    data.values.emplace_back(name, Value::String(text));
  }
}

}  // namespace

// The first entry whose clsid matches and whose create is set wins; an entry without create counts
// as absent. The factory is asked for iid, so an interface it lacks gives E_NOINTERFACE.
HRESULT ModuleGetClassObject(const ModuleInfo& module, const Guid& clsid, const Guid& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (const ClassInfo& cls : module.classes) {
    if (cls.clsid == clsid && cls.create) return CreateComObject<ClassFactory>(iid, out, cls.create);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ModuleRegister(const ModuleInfo& module, const std::string& modulePath) {
  // An empty path means ModulePathOf failed, and InprocServer32 and TypeLib would then name no
  // file.
  if (modulePath.empty()) return SELFREG_E_CLASS;
  const std::string appId = module.appId.ToString();
  const std::string typeLib = module.typeLibId.ToString();
  const Status status = registry::EditHive(HiveId::ClassesRoot, [&](Hive& hive, bool& changed) {
    SetDefault(hive, "AppID\\" + appId, std::string(module.libraryName));
    // Maps the module's file name, e.g. "ComTest.so", back to its AppID.
    SetNamed(hive, "AppID\\" + FileNameOf(modulePath), "AppID", appId);
    SetDefault(hive, "TypeLib\\" + typeLib + "\\1.0", std::string(module.libraryName) + "Lib");
    SetDefault(hive, "TypeLib\\" + typeLib + "\\1.0\\0\\linux", modulePath);
    for (const ClassInfo& cls : module.classes) {
      const std::string name = std::string(cls.className) + " Class";
      const std::string progId = ProgId(module, cls);
      const std::string versioned = progId + ".1";
      const std::string clsid = cls.clsid.ToString();
      // For GreeterTwo, both "ComTest.GreeterTwo.1" and "ComTest.GreeterTwo" carry "GreeterTwo
      // Class" and the CLSID, and CurVer points the bare ProgID at the versioned one.
      SetDefault(hive, versioned, name);
      SetDefault(hive, versioned + "\\CLSID", clsid);
      SetDefault(hive, progId, name);
      SetDefault(hive, progId + "\\CLSID", clsid);
      SetDefault(hive, progId + "\\CurVer", versioned);
      const std::string key = "CLSID\\" + clsid;
      SetDefault(hive, key, name);
      SetNamed(hive, key, "AppID", appId);
      SetDefault(hive, key + "\\ProgID", versioned);
      SetDefault(hive, key + "\\VersionIndependentProgID", progId);
      // The key's presence alone is the entry; it holds no value.
      hive.CreateKey(key + "\\Programmable");
      SetDefault(hive, key + "\\InprocServer32", modulePath);
      SetNamed(hive, key + "\\InprocServer32", "ThreadingModel", "Apartment");
      SetDefault(hive, key + "\\TypeLib", typeLib);
      if (cls.isView) {
        hive.CreateKey(key + "\\Control");
        // A toolboxBitmapId of 0 falls back to kViewToolboxBitmapId, giving "<path>, 102".
        const int bitmap = cls.toolboxBitmapId ? cls.toolboxBitmapId : kViewToolboxBitmapId;
        SetDefault(hive, key + "\\ToolboxBitmap32", modulePath + ", " + std::to_string(bitmap));
        SetDefault(hive, key + "\\MiscStatus", "0");
        SetDefault(hive, key + "\\MiscStatus\\1", std::string(kViewMiscStatus));
        SetDefault(hive, key + "\\Version", "1.0");
      }
    }
    // Raised unconditionally, since every pass writes its values whatever was there before.
    changed = true;
    return Status();
  });
  // Any registry failure becomes SELFREG_E_CLASS, and the Status detail is dropped.
  return status.ok() ? S_OK : SELFREG_E_CLASS;
}

HRESULT ModuleUnregister(const ModuleInfo& module, const std::string& modulePath) {
  // `changed` is only ever raised here, when some DeleteTree reports a removal.
  const Status status = registry::EditHive(HiveId::ClassesRoot, [&](Hive& hive, bool& changed) {
    for (const ClassInfo& cls : module.classes) {
      const std::string progId = ProgId(module, cls);
      changed |= hive.DeleteTree(progId);
      changed |= hive.DeleteTree(progId + ".1");
      changed |= hive.DeleteTree("CLSID\\" + cls.clsid.ToString());
    }
    changed |= hive.DeleteTree("AppID\\" + module.appId.ToString());
    // Skipped for an empty path, since FileNameOf("") would leave the key name "AppID\\" with an
    // empty last part.
    if (!modulePath.empty()) changed |= hive.DeleteTree("AppID\\" + FileNameOf(modulePath));
    // Removes every version under the library id, not only 1.0.
    changed |= hive.DeleteTree("TypeLib\\" + module.typeLibId.ToString());
    return Status();
  });
  return status.ok() ? S_OK : SELFREG_E_CLASS;
}

// Zero means no live objects (factories included) and no outstanding locks.
HRESULT ModuleCanUnloadNow() { return ModuleObjectCount().load() == 0 ? S_OK : S_FALSE; }

// dladdr finds the loaded file holding `address`, and realpath makes its name absolute when it
// can, otherwise dladdr's own name is kept; an unknown address yields "", which ModuleRegister
// refuses.
std::string ModulePathOf(const void* address) {
  Dl_info info{};
  if (::dladdr(address, &info) == 0 || !info.dli_fname) return {};
  char resolved[4096];
  if (::realpath(info.dli_fname, resolved)) return resolved;
  return info.dli_fname;
}

}  // namespace velmora::com
