// The registry's command thread: ticks once start-up has completed, in name order, and stops at
// shutdown.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridge/bridge_registry.h"
#include "bridge_test_support.h"
#include "fake_form.h"
#include "fake_module.h"
#include "win/scoped_handle.h"

namespace kov::bridge {
namespace {

using namespace std::chrono_literals;
using test::FakeForm;
using test::FakeModule;
using test::ScratchFolder;

// Waits up to five seconds for the condition.
bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return condition();
}

// Built-in modules that log their ticks.
class TickLog {
 public:
  void attach(FakeModule& module, std::string label) {
    module.onTick = [this, label] {
      std::lock_guard lock(mutex_);
      ticks_.push_back(label);
    };
  }
  std::vector<std::string> ticks() const {
    std::lock_guard lock(mutex_);
    return ticks_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> ticks_;
};

TEST(CommandThreadTest, TicksInNameOrderOnlyAfterStartUpAndStopsAtShutdown) {
  ScratchFolder scratch;
  ASSERT_TRUE(scratch.addPlugin(L"alpha_one.kvx"));
  FakeModule b(u"kov.Test.B"), a(u"kov.Test.A");
  TickLog log;
  log.attach(b, "B");
  log.attach(a, "A");
  BridgeRegistry registry;  // stops its thread before the modules go
  ASSERT_TRUE(registry.loadModuleFolder(scratch.path()));
  ASSERT_TRUE(registry.initialiseAndRegister(&b));
  ASSERT_TRUE(registry.initialiseAndRegister(&a));
  FakeForm form(0);
  registry.registerForm(0, &form);

  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(log.ticks().empty());
  EXPECT_EQ(test::sendCommand(registry, u"kov.Test.Alpha.ticks"), u"0");

  registry.setTickEnabled();
  ASSERT_TRUE(eventually([&log] { return log.ticks().size() >= 6; }));
  EXPECT_NE(test::sendCommand(registry, u"kov.Test.Alpha.ticks"), u"0");
  EXPECT_FALSE(registry.loadModuleFolder(scratch.path()));  // start-up is over

  registry.shutdown();
  const std::vector<std::string> atShutdown = log.ticks();
  for (std::size_t i = 0; i < atShutdown.size(); ++i) {
    EXPECT_EQ(atShutdown[i], i % 2 == 0 ? "A" : "B") << "tick " << i;
  }
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(log.ticks().size(), atShutdown.size());
}

TEST(CommandThreadTest, NoThreadWithoutACompletelyLoadedFolder) {
  ScratchFolder scratch;
  ASSERT_TRUE(scratch.addPlugin(L"minus_one.kvx"));
  FakeModule module(u"kov.Test.A");
  TickLog log;
  log.attach(module, "A");
  BridgeRegistry registry;
  EXPECT_FALSE(registry.loadModuleFolder(scratch.path()));
  ASSERT_TRUE(registry.initialiseAndRegister(&module));
  registry.setTickEnabled();
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(log.ticks().empty());
}

TEST(CommandThreadTest, AnotherProjectorsShutdownCannotStopIt) {
  ScratchFolder scratch;
  ASSERT_TRUE(scratch.addPlugin(L"zero.kvx"));
  FakeModule module(u"kov.Test.A");
  TickLog log;
  log.attach(module, "A");
  BridgeRegistry registry;
  ASSERT_TRUE(registry.loadModuleFolder(scratch.path()));
  ASSERT_TRUE(registry.initialiseAndRegister(&module));
  registry.setTickEnabled();
  ASSERT_TRUE(eventually([&log] { return !log.ticks().empty(); }));

  // What another projector in the same session does when it shuts down.
  win::ScopedKernelHandle other(::CreateEventW(nullptr, TRUE, FALSE, L"CommandThreadQuitEvent"));
  ASSERT_TRUE(other);
  ::SetEvent(other.get());
  const std::size_t before = log.ticks().size();
  EXPECT_TRUE(eventually([&log, before] { return log.ticks().size() >= before + 3; }));
}

TEST(CommandThreadTest, AThreadThatDoesNotStopInTimeIsTerminated) {
  ScratchFolder scratch;
  ASSERT_TRUE(scratch.addPlugin(L"zero.kvx"));
  win::ScopedKernelHandle never(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::atomic<int> entered{0};
  FakeModule stuck(u"kov.Test.Stuck");
  stuck.onTick = [&entered, &never] {
    ++entered;
    ::WaitForSingleObject(never.get(), INFINITE);
  };
  BridgeRegistry registry;
  registry.setCommandThreadStopTimeout(300);
  ASSERT_TRUE(registry.loadModuleFolder(scratch.path()));
  ASSERT_TRUE(registry.initialiseAndRegister(&stuck));
  registry.setTickEnabled();
  ASSERT_TRUE(eventually([&entered] { return entered.load() == 1; }));

  const auto started = std::chrono::steady_clock::now();
  registry.shutdown();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  ::SetEvent(never.get());  // a live thread would tick again now
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(entered.load(), 1);
}

}  // namespace
}  // namespace kov::bridge
