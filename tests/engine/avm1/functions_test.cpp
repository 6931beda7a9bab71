// Functions, closures, methods, classes as AS2 compilers emit them, scope chains and with.
#include <functional>

#include <gtest/gtest.h>

#include "script_runner.h"

namespace kov::avm1::test {
namespace {

constexpr uint16_t kPreloadThis = 0x0001, kPreloadArguments = 0x0004, kPreloadSuper = 0x0010,
                   kSuppressArguments = 0x0008, kPreloadGlobal = 0x0100, kPreloadRoot = 0x0040;

struct Row {
  const char* name;
  int version;
  std::function<void(Asm&)> build;
  const char* expected;
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class FunctionTable : public ::testing::TestWithParam<Row> {};

TEST_P(FunctionTable, TracesExpectedOutput) {
  const Row& row = GetParam();
  Asm a;
  row.build(a);
  EXPECT_EQ(runScript(row.version, a), row.expected) << row.name;
}

// name(args...) with the arguments pushed last-first.
void callNamed(Asm& a, const char* name, std::initializer_list<PushItem> argsLastFirst, double count) {
  a.push(argsLastFirst).push({count, name}).op(CallFunction);
}

// this.<member> = function ... ; helpers for class code.
Asm returnArg(const char* name) { return Asm().push({name}).ops({GetVariable, Return}); }

const Row kRows[] = {
    {"define function and call", 6,
     [](Asm& a) {
       a.defineFunction("add", {"x", "y"}, Asm().push({"x"}).op(GetVariable).push({"y"}).ops({GetVariable, Add2, Return}));
       callNamed(a, "add", {3.0, 2.0}, 2);
       a.op(Trace);
     },
     "5"},
    {"missing arguments are undefined", 7,
     [](Asm& a) {
       a.defineFunction("f", {"x", "y"}, Asm().push({"y"}).ops({GetVariable, TypeOf, Return}));
       callNamed(a, "f", {1.0}, 1);
       a.op(Trace);
     },
     "undefined"},
    {"function2 registers", 7,
     [](Asm& a) {
       a.defineFunction2("mul", 3, kSuppressArguments, {{1, "x"}, {2, "y"}},
                         Asm().push({Reg{1}, Reg{2}}).ops({Multiply, Return}));
       callNamed(a, "mul", {6.0, 7.0}, 2);
       a.op(Trace);
     },
     "42"},
    {"function2 preloads this and arguments", 7,
     [](Asm& a) {
       a.defineFunction2("f", 4, kPreloadThis | kPreloadArguments, {{3, "p"}},
                         Asm().push({Reg{2}, "length"}).op(GetMember).push({Reg{3}}).ops({Add2, Return}));
       callNamed(a, "f", {"z", "y", "x"}, 3);
       a.op(Trace);
     },
     "3x"},
    {"function2 preloads global and root", 7,
     [](Asm& a) {
       a.push({"_global"}).op(GetVariable).push({"gv", "G"}).op(SetMember);
       a.push({"rv", "R"}).op(SetVariable);
       a.defineFunction2("f", 3, kPreloadRoot | kPreloadGlobal, {},
                         Asm().push({Reg{2}, "gv"}).op(GetMember).push({Reg{1}, "rv"}).ops({GetMember, Add2, Return}));
       callNamed(a, "f", {}, 0);
       a.op(Trace);
     },
     "GR"},
    {"arguments object in function1", 6,
     [](Asm& a) {
       a.defineFunction("f", {}, Asm().push({"arguments"}).op(GetVariable).push({"length"}).ops({GetMember, Return}));
       callNamed(a, "f", {1.0, 2.0}, 2);
       a.op(Trace);
     },
     "2"},
    {"recursion", 6,
     [](Asm& a) {
       // fib(n) = n < 2 ? n : fib(n-1) + fib(n-2)
       Asm body;
       auto rec = body.label();
       body.push({"n"}).op(GetVariable).push({2.0}).ops({Less2, Not}).ifTrue(rec);
       body.push({"n"}).ops({GetVariable, Return});
       body.bind(rec).push({"n"}).op(GetVariable).push({1.0}).op(Subtract).push({1.0, "fib"}).op(CallFunction);
       body.push({"n"}).op(GetVariable).push({2.0}).op(Subtract).push({1.0, "fib"}).op(CallFunction);
       body.ops({Add2, Return});
       a.defineFunction("fib", {"n"}, body);
       callNamed(a, "fib", {15.0}, 1);
       a.op(Trace);
     },
     "610"},
    {"closure keeps its activation", 6,
     [](Asm& a) {
       Asm inner;
       inner.push({"n", "n"}).op(GetVariable).op(Increment).op(SetVariable).push({"n"}).ops({GetVariable, Return});
       Asm outer;
       outer.push({"n", 0.0}).op(DefineLocal).defineFunction("", {}, inner).op(Return);
       a.defineFunction("make", {}, outer);
       a.push({"c"});
       callNamed(a, "make", {}, 0);
       a.op(SetVariable);
       a.push({0.0, "c"}).op(CallFunction).op(Pop);
       a.push({0.0, "c"}).op(CallFunction).op(Trace);
       a.push({"n"}).ops({GetVariable, Trace});
     },
     "2|undefined"},
    {"function2 closure over a local declared after the start", 7,
     [](Asm& a) {
       Asm outer;
       outer.push({"n", 5.0}).op(DefineLocal).defineFunction("", {}, Asm().push({"n"}).ops({GetVariable, Return})).op(Return);
       a.defineFunction2("make", 1, kSuppressArguments, {}, outer);
       a.push({0.0, "make"}).op(CallFunction).push({Undef{}}).op(StackSwap);
       a.push({0.0}).op(StackSwap).push({Undef{}}).ops({CallMethod, Trace});
     },
     "5"},
    {"assignment without var goes to the timeline", 6,
     [](Asm& a) {
       a.defineFunction("f", {}, Asm().push({"t", 9.0}).op(SetVariable));
       callNamed(a, "f", {}, 0);
       a.op(Pop).push({"t"}).ops({GetVariable, Trace});
     },
     "9"},
    {"method call binds this", 6,
     [](Asm& a) {
       a.push({"o", 0.0}).op(InitObject).op(SetVariable);
       a.push({"o"}).op(GetVariable).push({"k", 7.0}).op(SetMember);
       a.push({"o"}).op(GetVariable).push({"get"});
       a.defineFunction("", {}, Asm().push({"this"}).op(GetVariable).push({"k"}).ops({GetMember, Return}));
       a.op(SetMember);
       a.push({0.0, "o"}).op(GetVariable).push({"get"}).ops({CallMethod, Trace});
     },
     "7"},
    {"call with empty method name calls the object", 6,
     [](Asm& a) {
       a.defineFunction("", {"v"}, returnArg("v"));
       a.storeRegister(1).op(Pop);
       a.push({"x", 1.0, Reg{1}, Undef{}}).ops({CallMethod, Trace});
     },
     "x"},
    {"primitive methods", 6,
     [](Asm& a) { a.push({2.0, 1.0, 2.0, "hello", "substr"}).ops({CallMethod, Trace}); }, "el"},
    {"function call and apply", 6,
     [](Asm& a) {
       a.defineFunction("f", {"p"}, Asm().push({"this"}).op(GetVariable).push({"k"}).op(GetMember).push({"p"}).ops({GetVariable, Add2, Return}));
       a.push({"o", "k", "K", 1.0}).op(InitObject).op(SetVariable);
       a.push({"P", "o"}).op(GetVariable).push({2.0, "f"}).op(GetVariable).push({"call"}).ops({CallMethod, Trace});
       a.push({"Q", 1.0}).op(InitArray).push({"o"}).op(GetVariable).push({2.0, "f"}).op(GetVariable).push({"apply"}).ops({CallMethod, Trace});
     },
     "KP|KQ"},
    {"with scope", 6,
     [](Asm& a) {
       a.push({"o", "k", "inside", 1.0}).op(InitObject).op(SetVariable);
       a.push({"o"}).op(GetVariable).with(Asm().push({"k"}).ops({GetVariable, Trace}));
       a.push({"k"}).ops({GetVariable, Trace});
     },
     "inside|undefined"},
    {"new with script constructor", 7,
     [](Asm& a) {
       a.defineFunction("P", {"x"}, Asm().push({"this"}).op(GetVariable).push({"x", "x"}).op(GetVariable).op(SetMember));
       a.push({"p", 5.0, 1.0, "P"}).op(NewObject).op(SetVariable);
       a.push({"p.x"}).ops({GetVariable, Trace});
       a.push({"p"}).op(GetVariable).push({"P"}).ops({GetVariable, InstanceOf, Trace});
     },
     "5|true"},
};
INSTANTIATE_TEST_SUITE_P(Functions, FunctionTable, ::testing::ValuesIn(kRows));

// A three-level class chain as AS2 compilers emit it: constructors calling super() through the
// super register, methods calling super.who(), and instanceof through an interface.
Asm classChain() {
  Asm a;
  auto defineClass = [&](const char* name, const char* parent, const char* tag) {
    // _global[name] = function(x) { super(x); this.x = x (A only) }
    Asm ctor;
    if (parent) ctor.push({Reg{3}, 1.0, Reg{2}, Undef{}}).ops({CallMethod, Pop});
    else ctor.push({Reg{1}, "x", Reg{3}}).op(SetMember);
    a.push({"_global"}).op(GetVariable).push({name});
    a.defineFunction2("", 4, kPreloadThis | kPreloadSuper | kSuppressArguments, {{3, "x"}}, ctor);
    a.op(SetMember);
    if (parent) {
      a.push({"_global"}).op(GetVariable).push({name}).op(GetMember);
      a.push({"_global"}).op(GetVariable).push({parent}).op(GetMember).op(Extends);
    }
    // name.prototype.who = function() { return tag + super.who() }
    Asm who;
    who.push({tag});
    if (parent) who.push({0.0, Reg{2}, "who"}).ops({CallMethod, Add2});
    else who.push({Reg{1}, "x"}).ops({GetMember, Add2});
    who.op(Return);
    a.push({"_global"}).op(GetVariable).push({name}).op(GetMember).push({"prototype"}).op(GetMember).push({"who"});
    a.defineFunction2("", 3, kPreloadThis | kPreloadSuper | kSuppressArguments, {}, who);
    a.op(SetMember);
  };
  defineClass("A", nullptr, "A");
  defineClass("B", "A", "B");
  defineClass("C", "B", "C");
  // interface I; C implements I
  a.push({"_global"}).op(GetVariable).push({"I"});
  a.defineFunction("", {}, Asm());
  a.op(SetMember);
  a.push({"_global.I"}).op(GetVariable).push({1.0, "_global.C"}).op(GetVariable).op(ImplementsOp);
  a.push({"c", 1.0, 1.0, "C"}).op(NewObject).op(SetVariable);
  a.push({0.0, "c"}).op(GetVariable).push({"who"}).ops({CallMethod, Trace});
  a.push({"c"}).op(GetVariable).push({"A"}).ops({GetVariable, InstanceOf, Trace});
  a.push({"c"}).op(GetVariable).push({"I"}).ops({GetVariable, InstanceOf, Trace});
  a.push({"A"}).op(GetVariable).push({"c"}).ops({GetVariable, CastOp, TypeOf, Trace});
  return a;
}

TEST(ClassCode, SuperChainsThroughThreeLevels) {
  EXPECT_EQ(runScript(7, classChain()), "CBA1|true|true|object");
}

TEST(ClassCode, GetterSetterWatchAndResolve) {
  Asm a;
  a.push({"o", 0.0}).op(InitObject).op(SetVariable);
  // o.addProperty("v", function() { return this._v }, function(n) { this._v = n * 2 })
  a.defineFunction("", {"n"}, Asm().push({"this"}).op(GetVariable).push({"_v", "n"}).op(GetVariable).push({2.0}).ops({Multiply, SetMember}));
  a.defineFunction("", {}, Asm().push({"this"}).op(GetVariable).push({"_v"}).ops({GetMember, Return}));
  a.push({"v", 3.0, "o"}).op(GetVariable).push({"addProperty"}).ops({CallMethod, Pop});
  a.push({"o"}).op(GetVariable).push({"v", 5.0}).op(SetMember);
  a.push({"o.v"}).ops({GetVariable, Trace});
  // o.watch("w", function(name, old, nv) { return nv + "!" })
  a.defineFunction("", {"name", "old", "nv"}, Asm().push({"nv"}).op(GetVariable).push({"!"}).ops({Add2, Return}));
  a.push({"w", 2.0, "o"}).op(GetVariable).push({"watch"}).ops({CallMethod, Pop});
  a.push({"o"}).op(GetVariable).push({"w", "hey"}).op(SetMember);
  a.push({"o.w"}).ops({GetVariable, Trace});
  // o.__resolve = function(name) { return "?" + name }
  a.push({"o"}).op(GetVariable).push({"__resolve"});
  a.defineFunction("", {"name"}, Asm().push({"?", "name"}).op(GetVariable).ops({Add2, Return}));
  a.op(SetMember);
  a.push({"o.nothing"}).ops({GetVariable, Trace});

  Recorder rec;
  Vm vm(7, rec);
  vm.runActions(a.block(), nullptr);
  EXPECT_EQ(rec.joined(), "10|hey!|?nothing");
  // The host's SetVariable runs the setter too.
  vm.setVariable(u"o.v", Value::number(21));
  EXPECT_EQ(vm.toText(vm.getVariable(u"o.v")), u"42");
  // Host paths reach an object held only by the globals.
  vm.setVariable(u"_global.g", vm.getVariable(u"o"));
  vm.setVariable(u"o", Value());
  vm.setVariable(u"g.v", Value::number(5));
  EXPECT_EQ(vm.toText(vm.getVariable(u"g.v")), u"10");
}

}  // namespace
}  // namespace kov::avm1::test
