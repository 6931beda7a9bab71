#include "forms/form_event_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace kov::forms {
namespace {

std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

TEST(FormEventTexts, EveryEventHasItsCallAndRecord) {
  struct Row {
    const char* name;
    FormEvent event;
    const char* handler;
    const char* arguments;
    const char* separator;
    const char* record;
  };
  const FormMetrics metrics{400, 300, 416, 339};
  const Row rows[] = {
      {"maximize", formSizeEvent(SizeEventKind::Maximize, u"main", metrics), "onFormMaximize",
       "main,400,300,416,339", ",",
       "FormMaximize{}Application{}{}formname<{x}>main<{!x!}>clientWidth<{x}>400<{!x!}>clientHeight<{x}>300"
       "<{!x!}>width<{x}>416<{!x!}>height<{x}>339"},
      {"minimize", formSizeEvent(SizeEventKind::Minimize, u"f2", {0, 0, 160, 28}), "onFormMinimize", "f2,0,0,160,28",
       ",",
       "FormMinimize{}Application{}{}formname<{x}>f2<{!x!}>clientWidth<{x}>0<{!x!}>clientHeight<{x}>0"
       "<{!x!}>width<{x}>160<{!x!}>height<{x}>28"},
      {"restore", formSizeEvent(SizeEventKind::Restore, u"main", metrics), "onFormRestore", "main,400,300,416,339",
       ",",
       "FormRestore{}Application{}{}formname<{x}>main<{!x!}>clientWidth<{x}>400<{!x!}>clientHeight<{x}>300"
       "<{!x!}>width<{x}>416<{!x!}>height<{x}>339"},
      {"resize", formSizeEvent(SizeEventKind::Resize, u"main", metrics), "onFormResize", "main,400,300,416,339", ",",
       "FormResize{}Application{}{}formname<{x}>main<{!x!}>clientWidth<{x}>400<{!x!}>clientHeight<{x}>300"
       "<{!x!}>width<{x}>416<{!x!}>height<{x}>339"},
      {"reposition with negative left", formRepositionEvent(u"main", -8, 120), "onFormReposition", "main,-8,120", ",",
       "FormReposition{}Application{}{}formname<{x}>main<{!x!}>x<{x}>-8<{!x!}>y<{x}>120"},
      {"focus gained", formChangeFocusEvent(u"main", true), "onFormChangeFocus", "main,true", ",",
       "FormChangeFocus{}Application{}{}status<{x}>true"},
      {"focus lost", formChangeFocusEvent(u"f2", false), "onFormChangeFocus", "f2,false", ",",
       "FormChangeFocus{}Application{}{}status<{x}>false"},
      {"close", formCloseEvent(), "onFormClose", "true", "@{}@", "FormClose{}Application{}{}status<{x}>true"},
      {"exit", appExitEvent(), "onAppExit", "true", "@{}@", "AppExit{}Application{}{}status<{x}>true"},
      {"app minimize", appMinimizeEvent(), "onAppMinimize", "true", "@", "AppMinimize{}Application{}{}status<{x}>true"},
      {"app restore", appRestoreEvent(), "onAppRestore", "true", "", "AppRestore{}Application{}{}status<{x}>true"},
      {"app active", appChangeFocusEvent(true), "onAppChangeFocus", "true", "",
       "AppChangeFocus{}Application{}{}status<{x}>true"},
      {"app inactive", appChangeFocusEvent(false), "onAppChangeFocus", "false", "",
       "AppChangeFocus{}Application{}{}status<{x}>false"},
      {"left hit", edgeHitEvent(ScreenEdge::Left), "onLeftHit", "0|1", "|", "LeftHit{}Application{}{}status<{x}>true"},
      {"top hit", edgeHitEvent(ScreenEdge::Top), "onTopHit", "0|1", "|", "TopHit{}Application{}{}status<{x}>true"},
      {"right hit", edgeHitEvent(ScreenEdge::Right), "onRightHit", "0|1", "|",
       "RightHit{}Application{}{}status<{x}>true"},
      {"bottom hit", edgeHitEvent(ScreenEdge::Bottom), "onBottomHit", "0|1", "|",
       "BottomHit{}Application{}{}status<{x}>true"},
      {"drop of two files", dragDropEvent({u"C:\\a", u"C:\\b"}), "onDragDrop", "C:\\a|C:\\b", "@:@{}@",
       "DragDrop{}Application{}{}files<{x}>[\"C:\\\\a\",\"C:\\\\b\"]"},
      {"drop of a name with a quote", dragDropEvent({u"C:\\x\"y"}), "onDragDrop", "C:\\x\"y", "@:@{}@",
       "DragDrop{}Application{}{}files<{x}>[\"C:\\\\x@q@y\"]"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(narrow(row.event.handler), row.handler) << row.name;
    EXPECT_EQ(narrow(row.event.arguments), row.arguments) << row.name;
    EXPECT_EQ(narrow(row.event.separator), row.separator) << row.name;
    EXPECT_EQ(narrow(row.event.record), row.record) << row.name;
  }
}

}  // namespace
}  // namespace kov::forms
