// The plug-in interfaces' slot numbers are a binary contract with libraries built elsewhere:
// calls through raw table slots must reach the operation of that number.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bridge/module_registry.h"
#include "bridge/plugin_host.h"
#include "fake_form.h"
#include "fake_module.h"
#include "kvx.h"

namespace kov::test {
namespace {

// Calls table slot `slot` of `object` the way a foreign caller does.
template <typename Result, typename... Args>
Result callSlot(void* object, int slot, Args... args) {
  using Function = Result(KVX_CALL*)(void*, Args...);
  void** table = *static_cast<void***>(object);
  return reinterpret_cast<Function>(table[slot])(object, args...);
}

TEST(KvxAbiTest, FormSlotsKeepTheirNumbers) {
  const kvx_char text[] = {'x', 0};
  struct Row {
    int slot;
    const char* operation;
    std::function<void(FakeForm&)> call;
  };
  const auto none = [](int slot) {
    return [slot](FakeForm& f) { callSlot<void>(&f, slot); };
  };
  const auto number = [](int slot) {
    return [slot](FakeForm& f) { callSlot<int32_t>(&f, slot); };
  };
  const auto returnsText = [](int slot) {
    return [slot](FakeForm& f) { callSlot<const kvx_char*>(&f, slot); };
  };
  const auto oneText = [&text](int slot) {
    return [slot, &text](FakeForm& f) { callSlot<void>(&f, slot, &text[0]); };
  };
  const Row rows[] = {
      {0, "destroy", [](FakeForm& f) { callSlot<void>(&f, 0, int32_t{0}); }},
      {1, "getId", number(1)},
      {4, "getControlHost", [](FakeForm& f) { callSlot<kvx_handle>(&f, 4); }},
      {6, "getTitleText", returnsText(6)},
      {7, "loadMaskFileAt",
       [&text](FakeForm& f) { callSlot<int32_t>(&f, 7, &text[0], &text[0], &text[0]); }},
      {9, "invokeMovieFunction2",
       [&text](FakeForm& f) { callSlot<int32_t>(&f, 9, &text[0], &text[0], &text[0]); }},
      {15, "hide", none(15)},
      {24, "show", none(24)},
      {26, "reserved26", none(26)},
      {28, "showModal", returnsText(28)},
      {37, "reserved37", number(37)},
      {39, "setTitleUnicode", oneText(39)},
      {45, "getWindowState", returnsText(45)},
      {52, "setSysButton", [](FakeForm& f) { callSlot<void>(&f, 52, int32_t{1}); }},
      {53, "close", none(53)},
      {58, "checkMouseMode2",
       [&text](FakeForm& f) { callSlot<int32_t>(&f, 58, &text[0]); }},
      {61, "setAlignMode", [](FakeForm& f) { callSlot<int32_t>(&f, 61, int32_t{2}); }},
      {62, "getVariable", [&text](FakeForm& f) { callSlot<const kvx_char*>(&f, 62, &text[0]); }},
      {66, "enableExitHandler", none(66)},
      {70, "setMenuItemChecked",
       [&text](FakeForm& f) { callSlot<void>(&f, 70, &text[0], &text[0], int32_t{1}); }},
      {84, "showTrayBalloon",
       [&text](FakeForm& f) {
         callSlot<void>(&f, 84, &text[0], &text[0], &text[0], &text[0], &text[0]);
       }},
      {95, "removeContextItem", oneText(95)},
      {99, "getSecondDeliveryString", returnsText(99)},
      {100, "setSecondDeliveryString", oneText(100)},
      {102, "setKeyPressExits", [](FakeForm& f) { callSlot<void>(&f, 102, int32_t{0}); }},
      {103, "callMovieXml", [&text](FakeForm& f) { callSlot<int32_t>(&f, 103, &text[0]); }},
      {104, "callMovieFunction",
       [&text](FakeForm& f) { callSlot<int32_t>(&f, 104, &text[0], &text[0]); }},
  };
  for (const Row& row : rows) {
    FakeForm form(7);
    row.call(form);
    ASSERT_EQ(form.calls.size(), 1u) << "slot " << row.slot;
    EXPECT_EQ(form.calls[0], row.operation) << "slot " << row.slot;
  }
  FakeForm form(7);
  EXPECT_EQ(callSlot<int32_t>(&form, 1), 7);
}

TEST(KvxAbiTest, ModuleAndMethodSlotsKeepTheirNumbers) {
  FakeModule module(u"kov.Test");
  FakeMethod& method = module.addMethod(u"run", u"true");
  const kvx_char name[] = {'r', 'u', 'n', 0};
  const kvx_char argument[] = {'a', 0};
  const kvx_char* arguments[] = {argument};

  EXPECT_EQ(callSlot<int32_t>(&module, 1), 1);  // init
  EXPECT_EQ(callSlot<int32_t>(&module, 7), 1);  // methodCount
  EXPECT_EQ(callSlot<KvxMethod*>(&module, 8, int32_t{0}), &method);  // methodAt
  EXPECT_EQ(callSlot<KvxMethod*>(&module, 9, &name[0]), &method);   // findMethod
  callSlot<void>(&module, 10, static_cast<KvxHost*>(nullptr));      // setHost
  EXPECT_EQ(bridge::fromKvx(callSlot<const kvx_char*>(&module, 4)), u"kov.Test");  // name

  // invoke (slot 1) and name (slot 2) of the method.
  const kvx_char* result =
      callSlot<const kvx_char*>(&method, 1, static_cast<KvxForm*>(nullptr), &arguments[0],
                                int32_t{1});
  EXPECT_EQ(bridge::fromKvx(result), u"true");
  ASSERT_EQ(method.calls.size(), 1u);
  EXPECT_EQ(method.calls[0].arguments, std::vector<std::u16string>{u"a"});
  EXPECT_EQ(bridge::fromKvx(callSlot<const kvx_char*>(&method, 2)), u"run");

  int ticks = 0;
  module.onTick = [&ticks] { ++ticks; };
  callSlot<void>(&module, 3);  // tick
  EXPECT_EQ(ticks, 1);
  callSlot<void>(&module, 2);  // clear
  EXPECT_EQ(module.methodCount(), 0);
}

TEST(KvxAbiTest, HostSlotsKeepTheirNumbers) {
  bridge::ModuleRegistry registry;
  bridge::BridgeServices services;
  bridge::PluginHost pluginHost(registry, services);
  KvxHost* host = &pluginHost;
  FakeForm form(5);
  FakeModule module(u"kov.M");
  registry.registerForm(5, &form);
  registry.registerModule(&module);
  std::u16string shown, line;
  services.showMessage = [&shown](const std::u16string& text, const std::u16string& caption,
                                  std::uint32_t flags) {
    shown = text + u"|" + caption + (flags == 0x800 ? u"|yes-no" : u"|?");
    return 64;
  };
  services.debugOutput = [&line](const std::u16string& text) { line = text; };
  const kvx_char moduleName[] = {'k', 'o', 'v', '.', 'M', 0};
  const kvx_char text[] = {'t', 0};
  const kvx_char caption[] = {'c', 0};

  EXPECT_EQ(callSlot<int32_t>(host, 0), KVX_ABI_VERSION);
  EXPECT_EQ(callSlot<KvxForm*>(host, 1, int32_t{5}), &form);
  EXPECT_EQ(callSlot<KvxModule*>(host, 2, &moduleName[0]), &module);
  EXPECT_EQ(callSlot<int32_t>(host, 3, &text[0], &caption[0], uint32_t{0x800}), 64);
  EXPECT_EQ(shown, u"t|c|yes-no");
  callSlot<void>(host, 4, &text[0]);
  EXPECT_EQ(line, u"t");
}

}  // namespace
}  // namespace kov::test
