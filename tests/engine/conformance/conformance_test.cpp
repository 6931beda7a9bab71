// Compiler and virtual machine together: compiled snippets against the trace they must print,
// per SWF version where the rules differ.
#include <gtest/gtest.h>

#include "run_compiled.h"

namespace kov::conformance {
namespace {

struct Case {
  const char* name;
  std::vector<int> versions;
  std::string source;
  std::vector<std::string> trace;
};

void check(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    for (int v : c.versions) {
      EXPECT_EQ(runCompiled(c.source, v), c.trace) << c.name << " (SWF " << v << ")\n" << c.source;
    }
  }
}

const std::vector<int> kAll = {6, 7, 8, 9};
const std::vector<int> kFrom7 = {7, 8, 9};

TEST(ConformanceTest, Operators) {
  check({
      {"arithmetic", kAll, "trace(1 + 2 * 3); trace(7 % 3); trace(10 / 4); trace(-(3)); trace(2 - -2);",
       {"7", "1", "2.5", "-3", "4"}},
      {"string concatenation", kAll, "trace(\"a\" + 1 + 2); trace(1 + 2 + \"a\");", {"a12", "3a"}},
      {"comparison", kAll, "trace(1 < 2); trace(2 <= 2); trace(3 > 4); trace(3 >= 4); trace(\"b\" > \"a\");",
       {"true", "true", "false", "false", "true"}},
      {"equality", kAll,
       "trace(1 == \"1\"); trace(1 === \"1\"); trace(null == undefined); trace(null === undefined);"
       "trace(1 != 2); trace(1 !== 1);",
       {"true", "false", "true", "false", "true", "false"}},
      {"logical operators keep the deciding value", kAll,
       "trace(0 || \"x\"); trace(1 && 0); trace(!0); trace(null || false);", {"x", "0", "true", "false"}},
      {"bit operators", kAll,
       "trace(5 & 3); trace(5 | 3); trace(5 ^ 3); trace(~5); trace(1 << 4); trace(-16 >> 2); trace(-1 >>> 28);",
       {"1", "7", "6", "-6", "16", "-4", "15"}},
      {"conditional and comma", kAll,
       "var a = 5; trace(a > 3 ? \"big\" : \"small\"); var b = (a++, a * 2); trace(b);", {"big", "12"}},
      {"compound assignment", kAll,
       "var x = 10; x += 5; x -= 3; x *= 2; x /= 4; x %= 4; trace(x); var s = \"a\"; s += \"b\"; trace(s);"
       "var y = 6; y &= 3; y |= 8; y ^= 1; y <<= 2; y >>= 1; trace(y); var z = -8; z >>>= 28; trace(z);",
       {"2", "ab", "22", "15"}},
      {"increment and decrement", kAll,
       "var i = 1; trace(i++); trace(i); trace(++i); trace(i--); trace(--i);"
       "var o = {n: 1}; trace(o.n++); trace(++o[\"n\"]); trace(o.n);",
       {"1", "2", "3", "3", "1", "1", "3", "3"}},
      {"increments inside functions use registers", kAll,
       "function f() { var i = 1; var a = i++; var b = ++i; i += 10; return a + \",\" + b + \",\" + i; } trace(f());",
       {"1,3,13"}},
      {"chained assignment", kAll,
       "var a; var b; a = b = 4; trace(a + b); var o = {}; o.p = o.q = \"z\"; trace(o.p + o.q);", {"8", "zz"}},
      {"typeof, instanceof, void", kAll,
       "trace(typeof 1); trace(typeof \"s\"); trace(typeof {}); trace(typeof function () {});"
       "trace(typeof undefined); var a = new Array(); trace(a instanceof Array); trace(typeof void 0);",
       {"number", "string", "object", "function", "undefined", "true", "undefined"}},
      {"literals and unary operators", kAll,
       "var n = \"3\"; trace(+n + 1); trace(-n); trace(0x1F); trace(1.5e2); trace(\"caf\\u00e9\" + \"\\x21\");"
       "trace([1, , 3].length); trace(\"a\" + newline + \"b\"); trace('single \\'quoted\\'');",
       {"4", "-3", "31", "150", "caf\xC3\xA9!", "3", "a\nb", "single 'quoted'"}},
      {"delete", kFrom7, "var o = {x: 1, y: 2}; delete o.x; trace(o.x); trace(o.y); var g = 3; delete g; trace(g);",
       {"undefined", "2", "undefined"}},
  });
}

TEST(ConformanceTest, Statements) {
  check({
      {"if and loops", kAll,
       "var s = \"\"; for (var i = 0; i < 5; i++) { if (i % 2 == 0) s += i; else s += \"-\"; } trace(s);"
       "var n = 0; while (n < 3) n++; trace(n); do { n--; } while (n > 0); trace(n);",
       {"0-2-4", "3", "0"}},
      {"labelled break and continue", kAll,
       "var s = \"\"; outer: for (var i = 0; i < 3; i++) { for (var j = 0; j < 3; j++) {"
       " if (j == 1) continue outer; if (i == 2) break outer; s += i + \"\" + j + \",\"; } } trace(s);",
       {"00,10,"}},
      {"switch compares strictly and falls through", kAll,
       "function f(v) { var r = \"\"; switch (v) { case 1: r += \"one\"; case 2: r += \"two\"; break;"
       " case \"1\": r += \"str\"; break; default: r += \"def\"; } return r; }"
       "trace(f(1)); trace(f(2)); trace(f(\"1\")); trace(f(3));",
       {"onetwo", "two", "str", "def"}},
      {"default in the middle of a switch", kAll,
       "switch (5) { case 1: trace(\"1\"); default: trace(\"d\"); case 2: trace(\"2\"); }", {"d", "2"}},
      {"for-in visits every property", kAll,
       "var o = {a: 1, b: 2, c: 3}; var sum = 0; var names = []; for (var k in o) { sum += o[k]; names.push(k); }"
       "names.sort(); trace(sum); trace(names.join(\",\"));",
       {"6", "a,b,c"}},
      {"leaving for-in early keeps the stack balanced", kAll,
       "var o = {a: 1, b: 2, c: 3}; var count = 0;"
       "for (var r = 0; r < 2; r++) { for (var k in o) { count++; break; } } trace(count); trace(r);"
       "function first(o) { for (var k in o) return k; return \"none\"; } trace(typeof first({x: 1})); trace(first({}));"
       "var t = 0; outer: for (var q = 0; q < 3; q++) { for (var m in o) { t++; continue outer; } } trace(t);",
       {"2", "2", "string", "none", "3"}},
      {"for-in into a member", kAll,
       "var target = {}; var seen = 0; for (target.key in {only: 1}) seen++; trace(target.key); trace(seen);",
       {"only", "1"}},
      {"with", kAll, "var o = {p: \"in o\"}; with (o) { trace(p); }", {"in o"}},
      {"frames run in order", kAll, "trace(\"f1\");\n#frame\ntrace(\"f2\");\n", {"f1", "f2"}},
  });
}

TEST(ConformanceTest, FunctionsAndClosures) {
  check({
      {"closures keep their own variables", kAll,
       "function counter() { var n = 0; return function () { n++; return n; }; }"
       "var c = counter(); c(); c(); trace(c()); var d = counter(); trace(d());",
       {"3", "1"}},
      {"recursion and arguments", kAll,
       "function fact(n) { return n <= 1 ? 1 : n * fact(n - 1); } trace(fact(10));"
       "function count() { return arguments.length; } trace(count(1, 2, 3));",
       {"3628800", "3"}},
      {"named function expressions see their own name", kAll,
       "var fact = function f(n) { return n <= 1 ? 1 : n * f(n - 1); }; trace(fact(5)); trace(typeof f);"
       "var g = function self() { return typeof self; }; trace(g());",
       {"120", "undefined", "function"}},
      {"function declarations are hoisted", kAll, "trace(h()); function h() { return \"hoisted\"; }", {"hoisted"}},
      {"nested function declaration in a register function", kAll,
       "function outer(x) { function inner(y) { return y * 2; } return inner(x) + 1; } trace(outer(4));", {"9"}},
      {"objects and arrays", kAll,
       "var a = [1, 2, 3]; a.push(4); trace(a.length); trace(a[3]); var o = {x: {y: \"deep\"}};"
       "trace(o.x.y); trace(o[\"x\"][\"y\"]); var m = {f: function (v) { return this.k + v; }, k: 10}; trace(m.f(5));",
       {"4", "4", "deep", "deep", "15"}},
      {"new on a user function", kAll,
       "function P(x) { this.x = x; } P.prototype.twice = function () { return this.x * 2; };"
       "var made = new P(21); trace(made.twice()); trace(made instanceof P);",
       {"42", "true"}},
      {"intrinsics", kAll,
       "var v = 5; trace(eval(\"v\")); trace(int(3.7)); trace(typeof getTimer()); fscommand(\"quit\", \"now\");",
       {"5", "3", "number", "fscommand quit now"}},
  });
}

TEST(ConformanceTest, Exceptions) {
  check({
      {"catch and finally", kFrom7,
       "try { throw new Error(\"bad\"); } catch (e) { trace(e.message); } finally { trace(\"done\"); }",
       {"bad", "done"}},
      {"finally runs on the way out", kFrom7,
       "try { try { throw 1; } finally { trace(\"inner\"); } } catch (e) { trace(\"outer \" + e); }",
       {"inner", "outer 1"}},
      {"throw through a function call", kFrom7,
       "function fail(m) { throw m; } function safe() { try { fail(\"x\"); return \"no\"; } catch (e) { return \"caught \" + e; } }"
       "trace(safe());",
       {"caught x"}},
      {"return inside try runs finally", kFrom7,
       "function t(x) { try { if (x) throw \"boom\"; return \"no throw\"; } catch (e) { return \"caught \" + e; }"
       " finally { trace(\"finally\"); } } trace(t(true)); trace(t(false));",
       {"finally", "caught boom", "finally", "no throw"}},
      {"catch variable in a register function", kFrom7,
       "function f() { var e = \"before\"; try { throw \"thrown\"; } catch (e) { trace(e); } return e; } trace(f());",
       {"thrown", "thrown"}},
  });
}

const char* const kAnimals =
    "class Animal { var name:String; static var count:Number = 0;\n"
    "  function Animal(n:String) { name = n; count++; }\n"
    "  function speak():String { return name + \" makes a sound\"; }\n"
    "  function get label():String { return \"<\" + name + \">\"; }\n"
    "  function set label(v:String):Void { name = v; } }\n"
    "class Dog extends Animal { function Dog(n:String) { super(n); }\n"
    "  function speak():String { return super.speak() + \": woof\"; }\n"
    "  static function create(n) { return new Dog(n); } }\n"
    "var d = Dog.create(\"Rex\"); trace(d.speak()); trace(d.label); d.label = \"Max\"; trace(d.name);\n"
    "trace(Animal.count); trace(d instanceof Animal); var a = new Animal(\"Cat\"); trace(a.speak());\n"
    "trace(Animal.count);\n";

TEST(ConformanceTest, Classes) {
  check({
      {"extends, super, statics, getters and setters", kAll, kAnimals,
       {"Rex makes a sound: woof", "<Rex>", "Max", "1", "true", "Cat makes a sound", "2"}},
      {"packages, interfaces, imports and the implicit super call", kFrom7,
       "interface pkg.Shape { function area():Number; }\n"
       "class pkg.Square implements pkg.Shape { private var side:Number; var tag = \"sq\";\n"
       "  function Square(s) { side = s; } function area():Number { return side * side; } }\n"
       "class pkg.Unit extends pkg.Square { function Unit() { trace(\"unit\"); } }\n"
       "import pkg.Square;\n"
       "var s = new pkg.Square(3); trace(s.area()); trace(s instanceof pkg.Shape); trace(typeof _global.pkg.Square);\n"
       "var q = new Square(2); trace(q.area()); trace(q.tag); var u = new pkg.Unit(); trace(isNaN(u.area()));\n"
       "var names = []; for (var k in s) names.push(k); trace(names.join(\",\"));\n",
       {"9", "true", "function", "4", "sq", "unit", "true", "side"}},
      {"casts to compiled classes do not run the constructor", kFrom7,
       "class geo.Pt { function Pt() { trace(\"constructed\"); } }\n"
       "var p = new geo.Pt(); trace(geo.Pt(p) == p); trace(geo.Pt({}) == null); import geo.Pt; trace(Pt(p) == p);\n",
       {"constructed", "true", "true", "true"}},
      {"an imported class named like its package root", kFrom7,
       "class a.b.a { static var n = 3; }\n"
       "import a.b.a;\n"
       "trace(a.n); trace(typeof a.b);\n",
       {"3", "undefined"}},
      {"statics seen unqualified from initial values and static methods", kAll,
       "class Cfg { static var base = 10; static var twice = base * 2; var inst = 1;\n"
       "  static function sum() { return base + twice; } static function which() { return typeof inst; } }\n"
       "trace(Cfg.twice); trace(Cfg.sum()); trace(Cfg.which());\n",
       {"20", "30", "undefined"}},
      {"MovieClip members inside a subclass are members of this", kAll,
       "class Clip extends MovieClip { function f() { _x = 7; stop(); return _x; } }\n"
       "var o = {stop: function () { trace(\"stop on \" + this._x); }}; o.f = Clip.prototype.f; trace(o.f());\n",
       {"stop on 7", "7"}},
  });
}

TEST(ConformanceTest, VersionRules) {
  check({
      {"undefined as text before 7", {6}, "trace(\"x\" + undefined); var u; trace(\"[\" + u + \"]\");", {"x", "[]"}},
      {"undefined as text from 7", kFrom7, "trace(\"x\" + undefined); var u; trace(\"[\" + u + \"]\");",
       {"xundefined", "[undefined]"}},
      {"names ignore case before 7", {6}, "var Foo = 1; trace(foo); var o = {Key: 2}; trace(o.key);", {"1", "2"}},
      {"names keep case from 7", kFrom7, "var Foo = 1; trace(foo); var o = {Key: 2}; trace(o.key);",
       {"undefined", "undefined"}},
  });
}

}  // namespace
}  // namespace kov::conformance
