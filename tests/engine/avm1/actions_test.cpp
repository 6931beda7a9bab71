// Actions without functions: arithmetic, comparison, conversion, strings, variables and
// control flow, each row per movie version where the rules differ.
#include <functional>

#include <gtest/gtest.h>

#include "script_runner.h"

namespace kov::avm1::test {
namespace {

struct Row {
  const char* name;
  int version;
  std::function<void(Asm&)> build;
  const char* expected;
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name << " (SWF " << r.version << ")"; }

class ActionTable : public ::testing::TestWithParam<Row> {};

TEST_P(ActionTable, TracesExpectedOutput) {
  const Row& row = GetParam();
  Asm a;
  row.build(a);
  EXPECT_EQ(runScript(row.version, a), row.expected) << row.name << " SWF " << row.version;
}

const Row kArithmetic[] = {
    {"add2 numbers", 7, [](Asm& a) { a.push({1.0, 2.0}).ops({Add2, Trace}); }, "3"},
    {"add2 number and string concatenates", 7, [](Asm& a) { a.push({1.0, "2"}).ops({Add2, Trace}); }, "12"},
    {"swf4 add is numeric", 4, [](Asm& a) { a.push({"3", "4"}).ops({Add, Trace}); }, "7"},
    {"subtract order", 6, [](Asm& a) { a.push({10.0, 4.0}).ops({Subtract, Trace}); }, "6"},
    {"divide order", 6, [](Asm& a) { a.push({1.0, 4.0}).ops({Divide, Trace}); }, "0.25"},
    {"divide by zero swf4", 4, [](Asm& a) { a.push({1.0, 0.0}).ops({Divide, Trace}); }, "#ERROR#"},
    {"divide by zero swf6", 6, [](Asm& a) { a.push({1.0, 0.0}).ops({Divide, Trace}); }, "Infinity"},
    {"modulo keeps sign", 6, [](Asm& a) { a.push({-7.0, 3.0}).ops({Modulo, Trace}); }, "-1"},
    {"modulo whole numbers", 6, [](Asm& a) { a.push({17.0, 5.0}).ops({Modulo, Trace}); }, "2"},
    {"modulo fractional", 6, [](Asm& a) { a.push({7.5, 2.0}).ops({Modulo, Trace}); }, "1.5"},
    {"modulo by zero", 6, [](Asm& a) { a.push({7.0, 0.0}).ops({Modulo, Trace}); }, "NaN"},
    {"modulo negative divisor", 6, [](Asm& a) { a.push({7.0, -3.0}).ops({Modulo, Trace}); }, "1"},
    {"modulo keeps negative zero", 6, [](Asm& a) { a.push({1.0, -0.0, 5.0}).ops({Modulo, Divide, Trace}); }, "-Infinity"},
    {"modulo beyond exact integers", 6, [](Asm& a) { a.push({1e300, 7.0}).ops({Modulo, Trace}); }, "1"},
    {"fifteen digits", 6, [](Asm& a) { a.push({1.0, 3.0}).ops({Divide, Trace}); }, "0.333333333333333"},
    {"exponent form", 6, [](Asm& a) { a.push({1e21}).op(Trace); }, "1e+21"},
    {"increment decrement", 6, [](Asm& a) { a.push({"5"}).ops({Increment, Increment, Decrement, Trace}); }, "6"},
    {"to integer truncates", 6, [](Asm& a) { a.push({-2.7}).ops({ToInteger, Trace}); }, "-2"},
    {"bit and", 6, [](Asm& a) { a.push({5.0, 3.0}).ops({BitAnd, Trace}); }, "1"},
    {"bit or xor", 6, [](Asm& a) { a.push({5.0, 3.0}).ops({BitOr}).push({1.0}).ops({BitXor, Trace}); }, "6"},
    {"left shift wraps to int32", 6, [](Asm& a) { a.push({1.0, 31.0}).ops({BitLShift, Trace}); }, "-2147483648"},
    {"signed right shift", 6, [](Asm& a) { a.push({-16.0, 2.0}).ops({BitRShift, Trace}); }, "-4"},
    {"unsigned right shift", 6, [](Asm& a) { a.push({-1.0, 28.0}).ops({BitURShift, Trace}); }, "15"},
    {"shift count masked", 6, [](Asm& a) { a.push({1.0, 33.0}).ops({BitLShift, Trace}); }, "2"},
    {"int push", 6, [](Asm& a) { a.push({Int{-5}}).op(Trace); }, "-5"},
};
INSTANTIATE_TEST_SUITE_P(Arithmetic, ActionTable, ::testing::ValuesIn(kArithmetic));

const Row kConversions[] = {
    {"undefined concatenates empty before 7", 6, [](Asm& a) { a.push({Undef{}, "x"}).ops({Add2, Trace}); }, "x"},
    {"undefined concatenates as word from 7", 7, [](Asm& a) { a.push({Undef{}, "x"}).ops({Add2, Trace}); }, "undefinedx"},
    {"undefined to number 0 before 7", 6, [](Asm& a) { a.push({Undef{}}).ops({ToNumber, Trace}); }, "0"},
    {"undefined to number NaN from 7", 7, [](Asm& a) { a.push({Undef{}}).ops({ToNumber, Trace}); }, "NaN"},
    {"trace of undefined", 6, [](Asm& a) { a.push({Undef{}}).op(Trace); }, "undefined"},
    {"hex string to number", 6, [](Asm& a) { a.push({"0x1F"}).ops({ToNumber, Trace}); }, "31"},
    {"whitespace around number", 6, [](Asm& a) { a.push({" 12 "}).ops({ToNumber, Trace}); }, "12"},
    {"bad number text", 6, [](Asm& a) { a.push({"12abc"}).ops({ToNumber, Trace}); }, "NaN"},
    {"boolean to string", 6, [](Asm& a) { a.push({true}).ops({ToString, Trace}); }, "true"},
    {"boolean to number", 6, [](Asm& a) { a.push({true}).ops({ToNumber, Trace}); }, "1"},
    {"null to string", 7, [](Asm& a) { a.push({Null{}}).ops({ToString, Trace}); }, "null"},
    {"string truth before 7 is numeric", 6, [](Asm& a) { a.push({"abc"}).ops({Not, Not, Trace}); }, "false"},
    {"string truth from 7 is non-empty", 7, [](Asm& a) { a.push({"abc"}).ops({Not, Not, Trace}); }, "true"},
    {"numeric string truth before 7", 6, [](Asm& a) { a.push({"2"}).ops({Not, Not, Trace}); }, "true"},
    {"swf4 not pushes numbers", 4, [](Asm& a) { a.push({0.0}).ops({Not, Trace}); }, "1"},
    {"object to string", 6, [](Asm& a) { a.push({0.0}).op(InitObject).op(Trace); }, "[object Object]"},
    {"typeof each kind", 7,
     [](Asm& a) {
       a.push({1.0}).ops({TypeOf, Trace}).push({"s"}).ops({TypeOf, Trace}).push({Undef{}}).ops({TypeOf, Trace});
       a.push({Null{}}).ops({TypeOf, Trace}).push({true}).ops({TypeOf, Trace});
       a.push({0.0}).ops({InitObject, TypeOf, Trace});
       a.push({"Math"}).op(GetVariable).push({"max"}).ops({GetMember, TypeOf, Trace});
     },
     "number|string|undefined|null|boolean|object|function"},
};
INSTANTIATE_TEST_SUITE_P(Conversions, ActionTable, ::testing::ValuesIn(kConversions));

const Row kComparisons[] = {
    {"null equals undefined", 6, [](Asm& a) { a.push({Null{}, Undef{}}).ops({Equals2, Trace}); }, "true"},
    {"string equals number", 6, [](Asm& a) { a.push({"1", 1.0}).ops({Equals2, Trace}); }, "true"},
    {"strict differs by type", 6, [](Asm& a) { a.push({"1", 1.0}).ops({StrictEquals, Trace}); }, "false"},
    {"NaN is not equal to itself", 6, [](Asm& a) { a.push({"x"}).ops({ToNumber, PushDuplicate, Equals2, Trace}); }, "false"},
    {"less2 strings by code unit", 6, [](Asm& a) { a.push({"B", "a"}).ops({Less2, Trace}); }, "true"},
    {"less2 numbers", 6, [](Asm& a) { a.push({2.0, 10.0}).ops({Less2, Trace}); }, "true"},
    {"less2 string and number is numeric", 6, [](Asm& a) { a.push({"10", 9.0}).ops({Less2, Trace}); }, "false"},
    {"less2 with NaN", 6, [](Asm& a) { a.push({"x", 1.0}).ops({Less2, Trace}); }, "undefined"},
    {"greater", 6, [](Asm& a) { a.push({3.0, 2.0}).ops({Greater, Trace}); }, "true"},
    {"swf4 equals numeric", 4, [](Asm& a) { a.push({"1.0", 1.0}).ops({Equals, Trace}); }, "1"},
    {"swf5 equals gives boolean", 5, [](Asm& a) { a.push({2.0, 1.0}).ops({Equals, Trace}); }, "false"},
    {"swf4 less", 4, [](Asm& a) { a.push({1.0, 2.0}).ops({Less, Trace}); }, "1"},
    {"string equals", 6, [](Asm& a) { a.push({"ab", "ab"}).ops({StringEquals, Trace}); }, "true"},
    {"string less", 6, [](Asm& a) { a.push({"ab", "b"}).ops({StringLess, Trace}); }, "true"},
    {"string greater", 6, [](Asm& a) { a.push({"ab", "b"}).ops({StringGreater, Trace}); }, "false"},
    {"and or", 6, [](Asm& a) { a.push({1.0, 0.0}).ops({And, Trace}).push({1.0, 0.0}).ops({Or, Trace}); }, "false|true"},
};
INSTANTIATE_TEST_SUITE_P(Comparisons, ActionTable, ::testing::ValuesIn(kComparisons));

const Row kStrings[] = {
    {"string add", 6, [](Asm& a) { a.push({"ab", "cd"}).ops({StringAdd, Trace}); }, "abcd"},
    {"string length", 6, [](Asm& a) { a.push({"hello"}).ops({StringLength, Trace}); }, "5"},
    {"length counts utf-16 units", 6, [](Asm& a) { a.push({"h\xC3\xA9\xF0\x9F\x98\x80"}).ops({StringLength, Trace}); }, "4"},
    {"latin-1 before 6", 5, [](Asm& a) { a.push({"h\xC3\xA9"}).ops({StringLength, Trace}); }, "3"},
    {"string extract is 1-based", 6, [](Asm& a) { a.push({"hello", 2.0, 3.0}).ops({StringExtract, Trace}); }, "ell"},
    {"string extract past end", 6, [](Asm& a) { a.push({"hello", 4.0, 10.0}).ops({StringExtract, Trace}); }, "lo"},
    {"string extract with numbers beyond any position", 6,
     [](Asm& a) {
       a.push({"hello", -1e300, 1e300}).ops({StringExtract, Trace});
       a.push({"hello", 3.0, 2e10}).ops({StringExtract, Trace});
       a.push({"hello", 1e300, 1.0}).ops({StringExtract, Trace});
     },
     "hello|llo|"},
    {"char to ascii", 6, [](Asm& a) { a.push({"A"}).ops({CharToAscii, Trace}); }, "65"},
    {"ascii to char", 6, [](Asm& a) { a.push({66.0}).ops({AsciiToChar, Trace}); }, "B"},
};
INSTANTIATE_TEST_SUITE_P(Strings, ActionTable, ::testing::ValuesIn(kStrings));

const Row kStackAndVariables[] = {
    {"stack swap", 6, [](Asm& a) { a.push({"a", "b"}).ops({StackSwap, Trace, Trace}); }, "a|b"},
    {"empty stack pops undefined", 6, [](Asm& a) { a.ops({Trace}); }, "undefined"},
    {"register store and push", 6, [](Asm& a) { a.push({5.0}).storeRegister(1).op(Pop).push({Reg{1}}).op(Trace); }, "5"},
    {"constant pool", 6, [](Asm& a) { a.constantPool({"a", "b"}).push({Const{0}, Const{1}}).ops({StringAdd, Trace}); }, "ab"},
    {"missing constant is undefined", 6, [](Asm& a) { a.constantPool({"a"}).push({Const{3}}).op(Trace); }, "undefined"},
    {"names fold case before 7", 6,
     [](Asm& a) { a.push({"Foo", 1.0}).op(SetVariable).push({"foo"}).ops({GetVariable, Trace}); }, "1"},
    {"string values keep their case before 7", 6,
     [](Asm& a) { a.push({"True", 1.0}).op(SetVariable).push({"true"}).op(Trace).push({true}).op(Trace); }, "true|true"},
    {"names keep case from 7", 7,
     [](Asm& a) { a.push({"Foo", 1.0}).op(SetVariable).push({"foo"}).ops({GetVariable, Trace}); }, "undefined"},
    {"slash path variable", 6,
     [](Asm& a) { a.push({"/:x", 3.0}).op(SetVariable).push({"x"}).ops({GetVariable, Trace}); }, "3"},
    {"root dot path", 6,
     [](Asm& a) { a.push({"_root.y", 4.0}).op(SetVariable).push({"_level0:y"}).ops({GetVariable, Trace}); }, "4"},
    {"object dot path", 6,
     [](Asm& a) {
       a.push({"o", 0.0}).op(InitObject).op(SetVariable);
       a.push({"o"}).op(GetVariable).push({"p", 0.0}).op(InitObject).op(SetMember);
       a.push({"o.p.q", "deep"}).op(SetVariable).push({"o.p.q"}).ops({GetVariable, Trace});
     },
     "deep"},
    {"global is found after timeline", 6,
     [](Asm& a) {
       a.push({"_global"}).op(GetVariable).push({"g", 1.0}).op(SetMember);
       a.push({"g"}).ops({GetVariable, Trace}).push({"g", 2.0}).op(SetVariable);
       a.push({"_global.g"}).ops({GetVariable, Trace}).push({"g"}).ops({GetVariable, Trace});
     },
     "1|1|2"},
    {"delete member", 6,
     [](Asm& a) {
       a.push({"o", "k", 1.0, 1.0}).op(InitObject).op(SetVariable);
       a.push({"o"}).op(GetVariable).push({"k"}).ops({Delete, Trace});
       a.push({"o.k"}).ops({GetVariable, Trace});
     },
     "true|undefined"},
    {"delete variable", 6,
     [](Asm& a) {
       a.push({"v", 1.0}).op(SetVariable).push({"v"}).ops({Delete2, Trace}).push({"v"}).ops({GetVariable, Trace});
     },
     "true|undefined"},
    {"init array and length", 6,
     [](Asm& a) { a.push({3.0, 2.0, 1.0, 3.0}).op(InitArray).push({"length"}).ops({GetMember, Trace}); }, "3"},
    {"init array element order", 6,
     [](Asm& a) { a.push({"c", "b", "a", 3.0}).op(InitArray).op(Trace); }, "a,b,c"},
    {"enumerate most recent first", 6,
     [](Asm& a) {
       auto done = a.label(), loop = a.label();
       a.push({"a", 1.0, "b", 2.0, 2.0}).op(InitObject).op(Enumerate2);
       a.bind(loop).storeRegister(0).push({Null{}}).op(Equals2).ifTrue(done);
       a.push({Reg{0}}).op(Trace).jump(loop);
       a.bind(done);
     },
     "b|a"},
    {"long concatenations read back whole", 7,
     [](Asm& a) {
       auto top = a.label(), done = a.label();
       a.push({"s", ""}).op(SetVariable).push({0.0}).storeRegister(1).op(Pop);
       a.bind(top).push({Reg{1}, 100.0}).ops({Less2, Not}).ifTrue(done);
       a.push({"s", "s"}).op(GetVariable).push({"abc"}).ops({Add2, SetVariable});
       a.push({Reg{1}}).op(Increment).storeRegister(1).op(Pop).jump(top);
       a.bind(done).push({"t", "s"}).op(GetVariable).push({"X"}).ops({Add2, SetVariable});
       a.push({"s"}).op(GetVariable).push({"length"}).ops({GetMember, Trace});
       a.push({297.0, 1.0, "s"}).op(GetVariable).push({"substr"}).ops({CallMethod, Trace});
       a.push({"t"}).op(GetVariable).push({"s"}).ops({GetVariable, StringAdd, StringLength, Trace});
     },
     "300|abc|601"},
    {"string member length", 6, [](Asm& a) { a.push({"abc", "length"}).ops({GetMember, Trace}); }, "3"},
};
INSTANTIATE_TEST_SUITE_P(StackAndVariables, ActionTable, ::testing::ValuesIn(kStackAndVariables));

const Row kControl[] = {
    {"loop sums", 6,
     [](Asm& a) {
       auto top = a.label(), out = a.label();
       a.push({0.0}).storeRegister(1).op(Pop).push({1.0}).storeRegister(2).op(Pop);
       a.bind(top).push({Reg{2}, 10.0}).ops({Greater}).ifTrue(out);
       a.push({Reg{1}, Reg{2}}).op(Add2).storeRegister(1).op(Pop);
       a.push({Reg{2}}).op(Increment).storeRegister(2).op(Pop).jump(top);
       a.bind(out).push({Reg{1}}).op(Trace);
     },
     "55"},
    {"end action stops", 6, [](Asm& a) { a.trace({"a"}).op(End).trace({"b"}); }, "a"},
    {"unknown actions are skipped", 6,
     [](Asm& a) { a.op(0x01).raw(0xF0, {1, 2, 3}).trace({"ok"}); }, "ok"},
    {"fscommand through get url", 6, [](Asm& a) { a.getUrl("FSCommand:quit", "now"); }, "fscommand quit now"},
    {"fscommand through get url2", 6,
     [](Asm& a) { a.push({"fscommand:show", "menu"}).getUrl2(0); }, "fscommand show menu"},
};
INSTANTIATE_TEST_SUITE_P(Control, ActionTable, ::testing::ValuesIn(kControl));

}  // namespace
}  // namespace kov::avm1::test
