// The application object outside a full start-up.
#include "app/application.h"

#include <gtest/gtest.h>

namespace kov::app {
namespace {

TEST(Application, FlashVarsJoinGlobalVariablesInNameOrderWithoutEscaping) {
  Project& project = Application::instance().project();
  project.globalVariables.clear();
  EXPECT_EQ(Application::instance().globalVariablesFlashVars(), L"");
  project.globalVariables[u"b"].setText(u"x y");
  project.globalVariables[u"a"].setText(u"1");
  project.globalVariables[u"c"].setText(u"&=\u00e9");
  EXPECT_EQ(Application::instance().globalVariablesFlashVars(), L"a=1&b=x y&c=&=\u00e9");
  project.globalVariables.clear();
}

TEST(Application, ShutdownBeforeAnyStartupIsHarmlessAndRepeatable) {
  Application::instance().shutdown();
  Application::instance().shutdown();
  EXPECT_TRUE(Application::instance().workingDirectory().empty());
  EXPECT_EQ(Application::instance().exitCode(), 0);
}

}  // namespace
}  // namespace kov::app
