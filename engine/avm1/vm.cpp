// The VM's public entry points: construction, running code from outside, intervals and
// collection.
#include "avm1/vm.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>

#include "avm1/builtins.h"
#include "avm1/interpreter.h"
#include "avm1/library.h"
#include "avm1/vm_state.h"

namespace kov::avm1 {

namespace {

std::string narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) out.push_back(char(c));
    else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace

Vm::Vm(int swfVersion, ScriptHost& host, Limits limits)
    : st_(std::make_unique<VmState>(*this, swfVersion, host, limits)) {
  VmState& s = *st_;
  Names& n = s.n;
  n.length = intern("length");
  n.prototype = intern("prototype");
  n.constructor = intern("constructor");
  n.ctorHidden = intern("__constructor__");
  n.proto = intern("__proto__");
  n.resolve = intern("__resolve");
  n.toString = intern("toString");
  n.valueOf = intern("valueOf");
  n.thisName = intern("this");
  n.root = intern("_root");
  n.global = intern("_global");
  n.parent = intern("_parent");
  n.arguments = intern("arguments");
  n.superName = intern("super");
  n.callee = intern("callee");
  n.caller = intern("caller");
  n.message = intern("message");
  n.name = intern("name");
  n.empty = intern("");
  n.undefinedName = intern("undefined");
  n.level0 = intern("_level0");
  n.addProperty = intern("addProperty");
  n.push = intern("push");

  s.objectProto = s.make<Object>(nullptr);
  s.functionProto = s.make<Object>(s.objectProto);
  s.global = s.make<Object>(s.objectProto);
  s.standaloneLevels[0] = s.make<Object>(s.objectProto);

  installObjectBuiltins(*this);
  installArrayBuiltins(*this);
  installStringBuiltins(*this);
  installNumberBuiltins(*this);
  installMathBuiltins(*this);
  installErrorBuiltins(*this);
  installGlobalBuiltins(*this);
  installLibraryBuiltins(*this);
}

Vm::~Vm() = default;

int Vm::swfVersion() const { return st_->version; }
ScriptHost& Vm::host() { return st_->host; }
void Vm::setDisplayHooks(DisplayHooks* hooks) { st_->hooks = hooks; }
DisplayHooks* Vm::displayHooks() const { return st_->hooks; }
void Vm::setLimits(const Limits& limits) { st_->limits = limits; }

namespace {

// Runs `body` as an outermost (or nested) entry from outside scripts.
template <typename F>
RunResult guardedRun(Vm& vm, VmState& s, F&& body) {
  bool outer = s.outerRuns == 0;
  if (outer) {
    s.abortPending = false;
    s.actions = 0;
    s.hasDeadline = s.limits.timeoutSeconds > 0;
    if (s.hasDeadline)
      s.deadline = std::chrono::steady_clock::now() +
                   std::chrono::microseconds(int64_t(s.limits.timeoutSeconds * 1e6));
  }
  ++s.outerRuns;
  RunResult r;
  try {
    r.value = body();
  } catch (ScriptException& e) {
    r.status = RunResult::Status::Threw;
    r.value = e.value;
  } catch (ScriptAbort& a) {
    r.status = RunResult::Status::Aborted;
    r.error = a.message;
  } catch (std::bad_alloc&) {
    r.status = RunResult::Status::Aborted;
    r.error = "script stopped: out of memory";
  }
  --s.outerRuns;
  if (r.status == RunResult::Status::Aborted && !outer) {
    // The run that is still on the stack stops at its next action.
    s.abortPending = true;
    s.abortMessage = r.error;
    return r;
  }
  if (r.status == RunResult::Status::Threw) {
    std::u16string text;
    ++s.outerRuns;
    try {
      text = vm.toText(r.value);
    } catch (...) {
      text = u"?";
    }
    --s.outerRuns;
    r.error = "uncaught exception: " + narrow(text);
    if (outer) s.host.error(r.error);
  } else if (r.status == RunResult::Status::Aborted) {
    s.host.error(r.error);
  }
  return r;
}

}  // namespace

RunResult Vm::runActions(const swf::ActionBlock& code, Object* target) {
  if (!target) target = levelObject(0);
  return guardedRun(*this, *st_, [&] { return runBlock(*st_, code, target); });
}

RunResult Vm::callFunction(const Value& fn, const Value& thisValue, std::span<const Value> args) {
  return guardedRun(*this, *st_, [&] { return call(fn, thisValue, args); });
}

RunResult Vm::callMethod(const Value& object, std::u16string_view name, std::span<const Value> args) {
  return guardedRun(*this, *st_, [&] {
    Value fn = get(object, intern(name));
    Object* f = fn.objectOrNull();
    if (!f || !f->isFunction()) return Value();
    return invokeFunction(*st_, f, object, args, nullptr, false);
  });
}

Value Vm::getVariable(std::u16string_view path, Object* base) {
  Value out;
  guardedRun(*this, *st_, [&] {
    out = getVariableByName(*st_, nullptr, base ? base : levelObject(0), newString(std::u16string(path)));
    return Value();
  });
  return out;
}

void Vm::setVariable(std::u16string_view path, const Value& value, Object* base) {
  guardedRun(*this, *st_, [&] {
    setVariableByName(*st_, nullptr, base ? base : levelObject(0), newString(std::u16string(path)), value);
    return Value();
  });
}

Object* Vm::resolveTarget(std::u16string_view path, Object* base) {
  Object* out = nullptr;
  guardedRun(*this, *st_, [&] {
    out = resolvePath(*st_, nullptr, base ? base : levelObject(0), path);
    return Value();
  });
  return out;
}

int32_t Vm::addInterval(const Value& fn, const Value& thisValue, double ms, std::vector<Value> args, bool once) {
  VmState& s = *st_;
  if (!std::isfinite(ms) || ms < 1) ms = 1;
  Interval iv{s.nextIntervalId++, fn, thisValue, ms, s.host.nowMs() + ms, std::move(args), once};
  s.intervals.push_back(std::move(iv));
  return s.intervals.back().id;
}

bool Vm::clearInterval(int32_t id) {
  auto& v = st_->intervals;
  auto it = std::find_if(v.begin(), v.end(), [&](const Interval& i) { return i.id == id; });
  if (it == v.end()) return false;
  v.erase(it);
  return true;
}

void Vm::runDueIntervals(double nowMs) {
  VmState& s = *st_;
  // Each interval runs at most once per call, earliest first.
  std::vector<std::pair<double, int32_t>> order;
  for (auto& i : s.intervals)
    if (i.due <= nowMs) order.emplace_back(i.due, i.id);
  std::sort(order.begin(), order.end());
  for (auto& entry : order) {
    int32_t id = entry.second;
    auto it = std::find_if(s.intervals.begin(), s.intervals.end(), [&](const Interval& i) { return i.id == id; });
    if (it == s.intervals.end()) continue;
    Interval copy = *it;
    // setInterval(clip, "method", ms) ends with its clip.
    Object* self = copy.thisValue.objectOrNull();
    bool clipGone = copy.fn.isString() && self && self->kind() == ObjectKind::Host && !self->host();
    if (copy.once || clipGone) s.intervals.erase(it);
    else it->due = std::max(it->due + it->ms, nowMs);
    if (clipGone) continue;
    if (copy.fn.isString()) callMethod(copy.thisValue, copy.fn.asText(), copy.args);
    else callFunction(copy.fn, copy.thisValue, copy.args);
  }
}

std::optional<double> Vm::nextIntervalDueMs() const {
  std::optional<double> best;
  for (auto& i : st_->intervals)
    if (!best || i.due < *best) best = i.due;
  return best;
}

void VmState::traceRoots(Tracer& t) {
  t.mark(global);
  for (Object* o : {objectProto, functionProto, arrayProto, stringProto, numberProto, booleanProto, errorProto})
    t.mark(o);
  for (auto& [n, o] : standaloneLevels) t.mark(o);
  for (auto& i : intervals) {
    i.fn.trace(t);
    i.thisValue.trace(t);
    for (auto& a : i.args) a.trace(t);
  }
  for (auto& [c, count] : pins) t.mark(c);
  atoms.forEachString([&](String* s) { t.mark(s); });
  for (auto& [name, ctor] : registeredClasses) t.mark(ctor);
  for (auto& [text, str] : fixedStrings) t.mark(str);
  for (auto& l : literals) t.mark(l.string);
  for (auto& v : stack) v.trace(t);
  for (auto& v : registers) v.trace(t);
  if (hooks) hooks->traceRoots(t);
}

void Vm::collectGarbage() {
  VmState& s = *st_;
  if (s.outerRuns > 0 || s.frames) return;
  Tracer t;
  s.traceRoots(t);
  s.heap.collect(t);
}

void Vm::pin(Cell* cell) {
  if (cell) ++st_->pins[cell];
}

void Vm::unpin(Cell* cell) {
  auto it = st_->pins.find(cell);
  if (it != st_->pins.end() && --it->second == 0) st_->pins.erase(it);
}

size_t Vm::liveCells() const { return st_->heap.cellCount(); }

Atom Vm::intern(std::u16string_view name) { return st_->atoms.intern(name); }

Atom Vm::intern(std::string_view asciiName) {
  std::u16string w(asciiName.begin(), asciiName.end());
  return st_->atoms.intern(w);
}

const std::u16string& Vm::atomText(Atom atom) const { return st_->atoms.text(atom); }

String* Vm::newString(std::u16string text) {
  if (text.size() > kMaxStringLength && st_->outerRuns > 0) abortScript("script stopped: string too long");
  return st_->make<String>(std::move(text));
}
Value Vm::str(std::u16string_view text) { return Value::string(newString(std::u16string(text))); }
Value Vm::str(std::string_view asciiText) {
  return Value::string(newString(std::u16string(asciiText.begin(), asciiText.end())));
}

Object* Vm::global() { return st_->global; }

Object* Vm::registeredClass(std::u16string_view exportName) {
  auto it = st_->registeredClasses.find(std::u16string(exportName));
  return it == st_->registeredClasses.end() ? nullptr : it->second;
}

Object* Vm::levelObject(int32_t n) {
  if (st_->hooks) return st_->hooks->level(n);
  auto it = st_->standaloneLevels.find(n);
  return it == st_->standaloneLevels.end() ? nullptr : it->second;
}

Object* Vm::objectPrototype() { return st_->objectProto; }
Object* Vm::functionPrototype() { return st_->functionProto; }
Object* Vm::arrayPrototype() { return st_->arrayProto; }
Object* Vm::stringPrototype() { return st_->stringProto; }
Object* Vm::numberPrototype() { return st_->numberProto; }
Object* Vm::booleanPrototype() { return st_->booleanProto; }
Object* Vm::errorPrototype() { return st_->errorProto; }

Object* Vm::newObject() { return st_->make<Object>(st_->objectProto); }
Object* Vm::newObject(Object* proto) { return st_->make<Object>(proto); }

Object* Vm::newArray(std::span<const Value> items) {
  Object* a = st_->make<Object>(st_->arrayProto, ObjectKind::Array);
  a->elements().assign(items.begin(), items.end());
  return a;
}

Object* Vm::newFunction(NativeFn fn, std::string_view name) {
  Object* f = st_->make<Object>(st_->functionProto);
  auto fd = std::make_unique<FunctionData>();
  fd->native = fn;
  if (!name.empty()) fd->name = intern(name);
  f->setFunction(std::move(fd));
  return f;
}

Object* Vm::newHostObject(HostObject* host, Object* proto) {
  Object* o = st_->make<Object>(proto ? proto : st_->objectProto);
  o->attachHost(host);
  return o;
}

Object* Vm::defineClass(const ClassSpec& classSpec) {
  VmState& s = *st_;
  Object* ctor = newFunction(classSpec.constructor, classSpec.name ? classSpec.name : "");
  Object* proto = s.make<Object>(classSpec.parentPrototype ? classSpec.parentPrototype : s.objectProto);
  proto->defineOwn(s.n.constructor, Value::object(ctor), kDontEnum);
  ctor->defineOwn(s.n.prototype, Value::object(proto), kDontEnum | kDontDelete);
  defineMethods(proto, classSpec.methods, classSpec.flags);
  defineAccessors(proto, classSpec.accessors, classSpec.flags);
  defineMethods(ctor, classSpec.statics, classSpec.flags);
  Object* owner = classSpec.owner ? classSpec.owner : s.global;
  if (classSpec.name) owner->defineOwn(intern(std::string_view(classSpec.name)), Value::object(ctor), classSpec.flags);
  return ctor;
}

void Vm::defineMethods(Object* target, std::span<const NativeMethod> methods, uint16_t flags) {
  for (const auto& m : methods)
    target->defineOwn(intern(std::string_view(m.name)), Value::object(newFunction(m.fn, m.name)), flags);
}

void Vm::defineAccessors(Object* target, std::span<const NativeAccessor> accessors, uint16_t flags) {
  for (const auto& a : accessors) {
    Value getter = a.getter ? Value::object(newFunction(a.getter, a.name)) : Value();
    Value setter = a.setter ? Value::object(newFunction(a.setter, a.name)) : Value();
    target->defineAccessor(intern(std::string_view(a.name)), getter, setter, flags);
  }
}

Value Vm::call(const Value& fn, const Value& thisValue, std::span<const Value> args) {
  Object* f = fn.objectOrNull();
  if (!f || !f->isFunction()) return Value();
  return invokeFunction(*st_, f, thisValue, args, nullptr, false);
}

Value Vm::construct(const Value& constructor, std::span<const Value> args) {
  Object* f = constructor.objectOrNull();
  if (!f || !f->isFunction()) return Value();
  return constructObject(*st_, f, args);
}

void Vm::throwValue(const Value& value) { throw ScriptException{value}; }

void Vm::throwError(std::string_view message) {
  Object* e = st_->make<Object>(st_->errorProto ? st_->errorProto : st_->objectProto);
  e->defineOwn(st_->n.message, str(message));
  throw ScriptException{Value::object(e)};
}

}  // namespace kov::avm1
