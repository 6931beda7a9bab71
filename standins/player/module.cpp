// Exports of the control DLL: DllGetClassObject and DllCanUnloadNow, nothing registered.
#include "module.h"

#include <objbase.h>

#include "class_factory.h"
#include "win/flash_interface.h"

namespace kov::control {
namespace {
HINSTANCE g_instance = nullptr;
LONG g_objects = 0;
LONG g_locks = 0;
}  // namespace

HINSTANCE moduleInstance() { return g_instance; }
void objectCreated() { ::InterlockedIncrement(&g_objects); }
void objectDestroyed() { ::InterlockedDecrement(&g_objects); }
void serverLock(bool lock) {
  if (lock) {
    ::InterlockedIncrement(&g_locks);
  } else {
    ::InterlockedDecrement(&g_locks);
  }
}

}  // namespace kov::control

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) kov::control::g_instance = instance;
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid,
                                                                         REFIID iid, LPVOID* out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (clsid != kov::control::kClsidShockwaveFlash) return CLASS_E_CLASSNOTAVAILABLE;
  return kov::control::ClassFactory::create(iid, out);
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  return (kov::control::g_objects == 0 && kov::control::g_locks == 0) ? S_OK : S_FALSE;
}
