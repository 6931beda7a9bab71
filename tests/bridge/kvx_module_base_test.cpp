// The SDK's header-only module base, as a plug-in author uses it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/kvx_text.h"
#include "fake_form.h"
#include "kvx_module_base.h"

namespace {

using kov::bridge::fromKvx;
using kov::bridge::kvxText;

std::u16string invoke(KvxModule& module, const std::u16string& method,
                      const std::vector<std::u16string>& arguments, KvxForm* form = nullptr) {
  KvxMethod* found = module.findMethod(kvxText(method));
  if (found == nullptr) return u"<no method>";
  std::vector<const kvx_char*> texts;
  for (const std::u16string& argument : arguments) texts.push_back(kvxText(argument));
  return fromKvx(found->invoke(form, texts.empty() ? nullptr : texts.data(),
                               static_cast<int32_t>(texts.size())));
}

class Sample final : public kvx::ModuleBase {
 public:
  Sample() : ModuleBase(KVX_TEXT("kov.Sample"), KVX_TEXT("me"), KVX_TEXT("2.1")) {}

  bool refuse = false;
  bool throwInDefine = false;
  int defineCalls = 0;

 protected:
  void defineMethods() override {
    ++defineCalls;
    addMethod(KVX_TEXT("echo"), [](const kvx::Args& args) {
      return kvx::quoted(args.empty() ? KVX_TEXT("none") : args[0]);
    });
    addMethod(KVX_TEXT("echo"), [](const kvx::Args&) { return kvx::String(KVX_TEXT("second")); });
    addMethod(KVX_TEXT("formId"), [](KvxForm* form, const kvx::Args&) {
      return form == nullptr ? kvx::String(KVX_TEXT("none"))
                             : kvx::String(1, kvx_char('0' + form->getId()));
    });
    addMethod(KVX_TEXT("fail"), [](const kvx::Args&) -> kvx::String {
      throw std::runtime_error("method failed");
    });
    if (throwInDefine) throw std::runtime_error("define failed");
  }
  bool onInit() override { return !refuse; }
};

class Other final : public kvx::ModuleBase {
 public:
  Other() : ModuleBase(KVX_TEXT("kov.Other"), KVX_TEXT("me"), KVX_TEXT("1")) {}

 protected:
  void defineMethods() override {}
};

}  // namespace

KVX_PLUGIN_MODULES(Sample, Other)

namespace {

TEST(KvxModuleBaseTest, MethodsFromLambdasWithErrorsCaughtAtTheBoundary) {
  Sample module;
  ASSERT_EQ(module.init(), 1);
  EXPECT_EQ(fromKvx(module.name()), u"kov.Sample");
  EXPECT_EQ(fromKvx(module.version()), u"2.1");
  ASSERT_EQ(module.methodCount(), 3);  // the second "echo" is ignored
  EXPECT_EQ(fromKvx(module.methodAt(0)->name()), u"echo");
  EXPECT_EQ(fromKvx(module.methodAt(2)->name()), u"formId");
  EXPECT_EQ(module.methodAt(3), nullptr);
  EXPECT_EQ(module.methodAt(-1), nullptr);
  EXPECT_EQ(module.findMethod(nullptr), nullptr);

  kov::test::FakeForm form(4);
  EXPECT_EQ(invoke(module, u"echo", {u"say \"hi\""}), u"\"say @q@hi@q@\"");
  EXPECT_EQ(invoke(module, u"echo", {}), u"\"none\"");
  EXPECT_EQ(invoke(module, u"formId", {}, &form), u"4");
  EXPECT_EQ(invoke(module, u"formId", {}), u"none");
  EXPECT_EQ(invoke(module, u"fail", {u"x"}), u"");

  // init again starts from an empty table; clear empties it.
  ASSERT_EQ(module.init(), 1);
  EXPECT_EQ(module.methodCount(), 3);
  module.clear();
  EXPECT_EQ(module.methodCount(), 0);
  EXPECT_EQ(module.findMethod(kvxText(u"echo")), nullptr);
}

TEST(KvxModuleBaseTest, RefusedOrThrowingInitLeavesNoMethods) {
  Sample refusing;
  refusing.refuse = true;
  EXPECT_EQ(refusing.init(), 0);
  EXPECT_EQ(refusing.methodCount(), 0);

  Sample throwing;
  throwing.throwInDefine = true;
  EXPECT_EQ(throwing.init(), 0);
  EXPECT_EQ(throwing.methodCount(), 0);
}

TEST(KvxModuleBaseTest, EntryPointsHandOutEachModuleOnce) {
  ASSERT_EQ(GetNumPlugins(), 2);
  KvxModule* first = GetPluginInstance(0);
  KvxModule* second = GetPluginInstance(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(fromKvx(first->name()), u"kov.Sample");
  EXPECT_EQ(fromKvx(second->name()), u"kov.Other");
  EXPECT_EQ(GetPluginInstance(0), first);
  EXPECT_EQ(GetPluginInstance(2), nullptr);
  EXPECT_EQ(GetPluginInstance(-1), nullptr);
}

}  // namespace
