// The base of the built-in modules: method table, shared no-op method, errors kept inside.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/kvx_text.h"
#include "fake_form.h"
#include "modules/builtin_module.h"

namespace kov::modules {
namespace {

using bridge::fromKvx;
using bridge::kvxText;

class TestModule final : public BuiltinModule {
 public:
  explicit TestModule(int* destroyed = nullptr)
      : BuiltinModule(u"kov.Test.BuiltIn"), destroyed_(destroyed) {}
  ~TestModule() override {
    if (destroyed_ != nullptr) ++*destroyed_;
  }

 protected:
  void defineMethods() override {
    addMethod(u"join", [](KvxForm* form, const Arguments& args) {
      std::u16string text = form != nullptr ? u"form:" : u"none:";
      for (const std::u16string& argument : args) text += argument + u";";
      return text;
    });
    addMethod(u"join", [](KvxForm*, const Arguments&) { return std::u16string(u"second"); });
    addMethod(u"fail", [](KvxForm*, const Arguments&) -> std::u16string {
      throw std::runtime_error("failed");
    });
    addNoOpMethod(u"nothing");
  }

 private:
  int* destroyed_;
};

std::u16string invoke(KvxModule& module, const std::u16string& method,
                      const std::vector<std::u16string>& arguments, KvxForm* form = nullptr) {
  KvxMethod* found = module.findMethod(kvxText(method));
  if (found == nullptr) return u"<no method>";
  std::vector<const kvx_char*> texts;
  for (const std::u16string& argument : arguments) texts.push_back(kvxText(argument));
  return fromKvx(found->invoke(form, texts.data(), static_cast<std::int32_t>(texts.size())));
}

TEST(BuiltinModuleTest, MethodTableFromInit) {
  TestModule module;
  EXPECT_EQ(module.methodCount(), 0);
  ASSERT_EQ(module.init(), 1);
  ASSERT_EQ(module.init(), 1);  // a second init does not add twice
  EXPECT_EQ(module.methodCount(), 3);
  EXPECT_EQ(fromKvx(module.version()), u"1.0.0");

  test::FakeForm form(0);
  EXPECT_EQ(invoke(module, u"join", {u"a", u"b"}, &form), u"form:a;b;");  // first "join" kept
  EXPECT_EQ(invoke(module, u"join", {}), u"none:");
  EXPECT_EQ(invoke(module, u"fail", {u"x"}), u"");
  EXPECT_EQ(invoke(module, u"nothing", {u"x"}), u"");
  EXPECT_EQ(invoke(module, u"Join", {}), u"<no method>");
  EXPECT_EQ(module.findMethod(nullptr), nullptr);

  module.clear();
  EXPECT_EQ(module.methodCount(), 0);
  EXPECT_EQ(module.methodAt(0), nullptr);
}

TEST(BuiltinModuleTest, DestroyWithTheFreeFlagDeletes) {
  int destroyed = 0;
  TestModule kept(&destroyed);
  ASSERT_EQ(kept.init(), 1);
  kept.destroy(0);
  EXPECT_EQ(kept.methodCount(), 0);
  EXPECT_EQ(destroyed, 0);

  KvxModule* owned = new TestModule(&destroyed);
  owned->init();
  owned->destroy(KVX_DESTROY_FREE);
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace kov::modules
