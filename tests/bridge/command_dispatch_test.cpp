// Command dispatch without a desktop: fake modules and forms, message boxes and debug output
// captured.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/command_dispatcher.h"
#include "bridge/module_registry.h"
#include "bridge/plugin_host.h"
#include "fake_form.h"
#include "fake_module.h"

namespace kov::bridge {
namespace {

using test::FakeForm;
using test::FakeMethod;
using test::FakeModule;
using Strings = std::vector<std::u16string>;

struct ShownMessage {
  std::u16string text;
  std::u16string caption;
  std::uint32_t flags;
};

class CommandDispatchTest : public testing::Test {
 protected:
  CommandDispatchTest() {
    services.showMessage = [this](const std::u16string& text, const std::u16string& caption,
                                  std::uint32_t flags) {
      messages.push_back({text, caption, flags});
      return 16;
    };
    services.debugOutput = [this](const std::u16string& line) { debugLines.push_back(line); };
  }

  std::u16string command(std::u16string_view name, std::u16string_view formId = u"000000",
                         std::u16string_view payload = u"") {
    return dispatcher.handleCommand(name, formId, payload);
  }

  BridgeServices services;
  ModuleRegistry registry;
  CommandDispatcher dispatcher{registry, services};
  std::vector<ShownMessage> messages;
  std::vector<std::u16string> debugLines;
};

TEST_F(CommandDispatchTest, RoutesByTheLastDotWithDecodedArgumentsAndTheRequestingForm) {
  FakeModule application(u"kov.Application");
  FakeModule kiosk(u"kov.Application.Kiosk");
  FakeMethod& createForm = application.addMethod(u"createForm", u"true");
  FakeMethod& lock = kiosk.addMethod(u"lock", u"false");
  FakeForm mainForm(0), child(2);
  ASSERT_TRUE(registry.registerModule(&application));
  ASSERT_TRUE(registry.registerModule(&kiosk));
  ASSERT_TRUE(registry.registerForm(0, &mainForm));
  ASSERT_TRUE(registry.registerForm(2, &child));

  struct Row {
    const char* name;
    std::u16string_view command;
    std::u16string_view formId;
    std::u16string_view payload;
    FakeMethod* method;
    FakeForm* form;
    Strings arguments;
    std::u16string_view reply;
  };
  const Row rows[] = {
      {"class method", u"kov.Application.createForm", u"000002",
       u"&lt;{brel}&gt;&quot;a@co@b&quot;,&quot;say @dq@hi@dq@&quot;", &createForm, &child,
       {u"a,b", u"say \"hi\""}, u"true"},
      {"nested class", u"kov.Application.Kiosk.lock", u"000000", u"<{brel}>&quot;&quot;", &lock,
       &mainForm, {u""}, u"false"},
      {"no marker, no arguments", u"kov.Application.createForm", u"0", u"", &createForm,
       &mainForm, {}, u"true"},
      {"form id not a number reads as 0", u"kov.Application.Kiosk.lock", u"main", u"", &lock,
       &mainForm, {}, u"false"},
  };
  for (const Row& row : rows) {
    createForm.calls.clear();
    lock.calls.clear();
    EXPECT_EQ(command(row.command, row.formId, row.payload), row.reply) << row.name;
    ASSERT_EQ(row.method->calls.size(), 1u) << row.name;
    EXPECT_EQ(row.method->calls[0].form, row.form) << row.name;
    EXPECT_EQ(row.method->calls[0].arguments, row.arguments) << row.name;
    EXPECT_EQ(createForm.calls.size() + lock.calls.size(), 1u) << row.name;
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(CommandDispatchTest, EveryReplyIsResultEncoded) {
  FakeModule module(u"kov.Text");
  module.addMethod(u"quoted", u"\"say \"hi\" <b>\\\"");
  FakeForm form(0);
  registry.registerModule(&module);
  registry.registerForm(0, &form);
  EXPECT_EQ(command(u"kov.Text.quoted"), u"&quot;say @q@hi@q@ &lt;b&gt;\\\\&quot;");

  services.classTable = [](FormId) { return std::u16string(u"Flash<{!x!!}>"); };
  EXPECT_EQ(command(u"kov.initialise"), u"Flash&lt;{!x!!}&gt;");
}

TEST_F(CommandDispatchTest, MissingModuleOrMethodShowsARuntimeErrorAndRepliesEmpty) {
  FakeModule application(u"kov.Application");
  FakeMethod& method = application.addMethod(u"createForm", u"true");
  FakeForm form(0);
  registry.registerModule(&application);
  registry.registerForm(0, &form);

  struct Row {
    std::u16string_view command;
    std::u16string_view message;
  };
  const Row rows[] = {
      {u"kov.Nothing.here", u"Error: couldn't locate runtime module: kov.Nothing"},
      {u"kov.Application.Kiosk.lock",
       u"Error: couldn't locate runtime module: kov.Application.Kiosk"},
      {u"kov.Application.noSuch",
       u"Error: couldn't locate method 'noSuch' in runtime module: kov.Application"},
      {u"kov.Application.createform",
       u"Error: couldn't locate method 'createform' in runtime module: kov.Application"},
      {u"kov.Application.", u"Error: couldn't locate method '' in runtime module: kov.Application"},
      {u".x", u"Error: couldn't locate runtime module: "},
  };
  for (const Row& row : rows) {
    messages.clear();
    const std::string name(row.command.begin(), row.command.end());
    EXPECT_EQ(command(row.command, u"000000", u"<{brel}>\"a\""), u"") << name;
    ASSERT_EQ(messages.size(), 1u) << name;
    EXPECT_EQ(messages[0].text, row.message) << name;
    EXPECT_EQ(messages[0].caption, u"RUNTIME ERROR") << name;
    EXPECT_EQ(messages[0].flags, 0x108u) << name;
  }
  EXPECT_TRUE(method.calls.empty());
}

TEST_F(CommandDispatchTest, NameWithoutDotRepliesEmptyWithoutMessage) {
  for (std::u16string_view name : {u"", u"hasEI", u"kov"}) {
    EXPECT_EQ(command(name, u"000000", u"<{brel}>\"a\""), u"");
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(CommandDispatchTest, HandshakeRepliesOwnedByTheDispatcher) {
  EXPECT_EQ(command(u"kov.hasEI"), u"000000");
  EXPECT_EQ(command(u"kov.initppsv"), u"invalid");
  EXPECT_EQ(command(u"kov.hasEI"), u"000001");
  EXPECT_EQ(command(u"kov.hasEI", u"000007", u"<{brel}>\"x\""), u"000002");
  // Without handlers the handshake texts of later stages are empty.
  EXPECT_EQ(command(u"kov.initialise"), u"");
  EXPECT_EQ(command(u"kov.initforms"), u"");

  std::vector<FormId> askedBy;
  services.formsList = [&askedBy](FormId id) {
    askedBy.push_back(id);
    return std::u16string(u"main");
  };
  EXPECT_EQ(command(u"kov.initforms", u"000003"), u"main");
  EXPECT_EQ(askedBy, std::vector<FormId>{3});
  // Handshake names are exact: anything else is dispatched.
  EXPECT_EQ(command(u"kov.HasEI"), u"");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, u"Error: couldn't locate runtime module: kov");
}

TEST_F(CommandDispatchTest, Flash9ReadySwitchesOnlyARegisteredForm) {
  FakeForm form(4);
  registry.registerForm(4, &form);
  std::vector<KvxForm*> switched;
  services.enableExternalInterface = [&switched](KvxForm& f) { switched.push_back(&f); };

  EXPECT_EQ(command(u"kov.flash9ready", u"000005"), u"");
  EXPECT_TRUE(switched.empty());
  EXPECT_EQ(command(u"kov.flash9ready", u"000004"), u"");
  EXPECT_EQ(switched, std::vector<KvxForm*>{&form});
  EXPECT_TRUE(messages.empty());
}

TEST_F(CommandDispatchTest, MethodIsNotCalledForAnUnregisteredForm) {
  FakeModule module(u"kov.Application");
  FakeMethod& method = module.addMethod(u"minimize", u"true");
  FakeForm form(1);
  registry.registerModule(&module);
  registry.registerForm(1, &form);
  EXPECT_EQ(command(u"kov.Application.minimize", u"000001"), u"true");

  EXPECT_TRUE(registry.unregisterForm(1));
  EXPECT_FALSE(registry.unregisterForm(1));
  EXPECT_EQ(command(u"kov.Application.minimize", u"000001"), u"");
  EXPECT_EQ(command(u"kov.Application.minimize", u"000002"), u"");
  EXPECT_EQ(method.calls.size(), 1u);
  EXPECT_TRUE(messages.empty());
}

TEST_F(CommandDispatchTest, FirstRegistrationOfANameOrIdWins) {
  FakeModule first(u"kov.Clipboard"), second(u"kov.Clipboard"), nameless(u"");
  first.addMethod(u"getText", u"\"first\"");
  second.addMethod(u"getText", u"\"second\"");
  FakeForm form(0), otherForm(0);
  EXPECT_TRUE(registry.registerModule(&first));
  EXPECT_FALSE(registry.registerModule(&second));
  EXPECT_FALSE(registry.registerModule(&nameless));
  EXPECT_FALSE(registry.registerModule(nullptr));
  EXPECT_TRUE(registry.registerForm(0, &form));
  EXPECT_FALSE(registry.registerForm(0, &otherForm));
  EXPECT_FALSE(registry.registerForm(1, nullptr));
  EXPECT_EQ(registry.findModule(u"kov.Clipboard"), &first);
  EXPECT_EQ(registry.findForm(0), &form);
  EXPECT_EQ(command(u"kov.Clipboard.getText"), u"&quot;first&quot;");

  // Unregistering the second (never registered) leaves the first in place.
  registry.unregisterModule(&second);
  EXPECT_EQ(registry.findModule(u"kov.Clipboard"), &first);
  registry.unregisterModule(&first);
  EXPECT_EQ(registry.findModule(u"kov.Clipboard"), nullptr);
}

TEST_F(CommandDispatchTest, WritesOneDebugLinePerCommand) {
  command(u"kov.hasEI", u"000000", u"");
  command(u"kov.Missing.call", u"000000", u"<{brel}>\"a\",\"b\"");
  command(u"plain", u"000000", u"p");
  EXPECT_EQ(debugLines, (Strings{u"kov.hasEI - \n", u"kov.Missing.call - <{brel}>\"a\",\"b\"\n",
                                 u"plain - p\n"}));
}

TEST_F(CommandDispatchTest, FailingServicesDoNotEscape) {
  services.showMessage = [](const std::u16string&, const std::u16string&,
                            std::uint32_t) -> std::int32_t { throw std::runtime_error("box"); };
  services.debugOutput = nullptr;
  EXPECT_EQ(command(u"kov.Nothing.here"), u"");
  services.debugOutput = [](const std::u16string&) { throw std::bad_alloc(); };
  EXPECT_EQ(command(u"kov.hasEI"), u"");
}

TEST(ModuleRegistryTest, TicksEveryModuleInNameOrder) {
  ModuleRegistry registry;
  std::vector<std::string> ticks;
  FakeModule b(u"kov.b"), a(u"kov.a"), upper(u"kov.B"), c(u"kov.c");
  for (auto [module, label] : {std::pair{&b, "b"}, {&a, "a"}, {&upper, "B"}, {&c, "c"}}) {
    module->onTick = [&ticks, label = label] { ticks.push_back(label); };
    registry.registerModule(module);
  }
  registry.tickAll();
  registry.tickAll();
  EXPECT_EQ(ticks, (std::vector<std::string>{"B", "a", "b", "c", "B", "a", "b", "c"}));
  EXPECT_EQ(registry.moduleNames(),
            (std::vector<std::u16string>{u"kov.B", u"kov.a", u"kov.b", u"kov.c"}));
  registry.unregisterModule(&a);
  EXPECT_EQ(registry.moduleNames(), (std::vector<std::u16string>{u"kov.B", u"kov.b", u"kov.c"}));

  ticks.clear();
  registry.clear();
  registry.tickAll();
  EXPECT_TRUE(ticks.empty());
  EXPECT_EQ(registry.findModule(u"kov.a"), nullptr);
  EXPECT_TRUE(registry.moduleNames().empty());
}

TEST(PluginHostTest, UnknownNamesAndMissingServicesGiveNeutralAnswers) {
  ModuleRegistry registry;
  BridgeServices services;
  PluginHost host(registry, services);
  const std::u16string name = u"kov.Clipboard";
  EXPECT_EQ(host.findForm(4), nullptr);
  EXPECT_EQ(host.findModule(kvxText(name)), nullptr);
  EXPECT_EQ(host.findModule(nullptr), nullptr);
  // Without a message-box service the box counts as "any other outcome".
  EXPECT_EQ(host.showMessage(kvxText(name), nullptr, 0x108), 128);
  host.debugOutput(nullptr);
}

}  // namespace
}  // namespace kov::bridge
