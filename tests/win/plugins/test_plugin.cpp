// Runtime module libraries for the loader tests; KOV_TEST_PLUGIN selects the behaviour.
//   1 alpha_one     "kov.Test.Alpha": whoAmI -> "one", ticks, hasForm(id) through the host
//   2 alpha_two     "kov.Test.Alpha": whoAmI -> "two"
//   3 failing_init  "kov.Test.Early" (initialises), then "kov.Test.Refuses" (init fails)
//   4 no_count      no GetNumPlugins
//   5 no_instance   one module, no GetPluginInstance
//   6 minus_one     GetNumPlugins returns -1
//   7 zero          no modules
//   8 null_instance GetPluginInstance returns null
#include <atomic>
#include <string>

#include "kvx_module_base.h"

namespace {

class AlphaModule final : public kvx::ModuleBase {
 public:
  AlphaModule() : ModuleBase(KVX_TEXT("kov.Test.Alpha"), KVX_TEXT("tests"), KVX_TEXT("1")) {}

 protected:
  void defineMethods() override {
#if KOV_TEST_PLUGIN == 1
    addMethod(KVX_TEXT("whoAmI"), [](const kvx::Args&) { return kvx::quoted(KVX_TEXT("one")); });
#else
    addMethod(KVX_TEXT("whoAmI"), [](const kvx::Args&) { return kvx::quoted(KVX_TEXT("two")); });
#endif
    addMethod(KVX_TEXT("ticks"),
              [this](const kvx::Args&) { return std::to_wstring(ticks_.load()); });
    addMethod(KVX_TEXT("hasForm"), [this](const kvx::Args& args) {
      const int32_t id = args.empty() ? 0 : std::stoi(args[0]);
      return kvx::boolean(host() != nullptr && host()->findForm(id) != nullptr);
    });
  }
  void onTick() override { ++ticks_; }

 private:
  std::atomic<int> ticks_{0};
};

class EarlyModule final : public kvx::ModuleBase {
 public:
  EarlyModule() : ModuleBase(KVX_TEXT("kov.Test.Early"), KVX_TEXT("tests"), KVX_TEXT("1")) {}

 protected:
  void defineMethods() override {
    addMethod(KVX_TEXT("run"), [](const kvx::Args&) { return kvx::boolean(true); });
  }
};

class RefusingModule final : public kvx::ModuleBase {
 public:
  RefusingModule()
      : ModuleBase(KVX_TEXT("kov.Test.Refuses"), KVX_TEXT("tests"), KVX_TEXT("1")) {}

 protected:
  void defineMethods() override {}
  bool onInit() override { return false; }
};

}  // namespace

#if KOV_TEST_PLUGIN == 1 || KOV_TEST_PLUGIN == 2
KVX_PLUGIN_MODULES(AlphaModule)
#elif KOV_TEST_PLUGIN == 3
KVX_PLUGIN_MODULES(EarlyModule, RefusingModule)
#else
extern "C" {
#if KOV_TEST_PLUGIN != 4
KVX_EXPORT int32_t KVX_ENTRY GetNumPlugins(void) {
#if KOV_TEST_PLUGIN == 6
  return -1;
#elif KOV_TEST_PLUGIN == 7
  return 0;
#else
  return 1;
#endif
}
#endif
#if KOV_TEST_PLUGIN != 5
KVX_EXPORT KvxModule* KVX_ENTRY GetPluginInstance(int32_t index) {
#if KOV_TEST_PLUGIN == 8
  (void)index;
  return nullptr;
#else
  static EarlyModule module;
  return index == 0 ? &module : nullptr;
#endif
}
#endif
}  // extern "C"
#endif
