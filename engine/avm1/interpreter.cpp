// The dispatch loop. Operands are popped from the shared operand stack above the frame's base
// (an empty stack gives undefined); binary operations pop A (the top) then B and compute B op A.
#include "avm1/interpreter.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "avm1/clamped_integer.h"
#include "avm1/number_text.h"
#include "avm1/property_access.h"

namespace kov::avm1 {

namespace {

class SuperData final : public NativeData {
 public:
  SuperData(Object* home, Value thisValue) : home(home), thisValue(thisValue) {}
  void trace(Tracer& t) override {
    t.mark(home);
    thisValue.trace(t);
  }
  Object* home;
  Value thisValue;
};

// Bounds-checked reader over one action record's data.
struct Reader {
  const uint8_t* p;
  size_t n;
  size_t i = 0;
  bool ok = true;

  uint8_t u8() {
    if (i + 1 > n) { ok = false; return 0; }
    return p[i++];
  }
  uint16_t u16() {
    if (i + 2 > n) { ok = false; i = n; return 0; }
    uint16_t v = uint16_t(p[i] | (p[i + 1] << 8));
    i += 2;
    return v;
  }
  uint32_t u32() {
    if (i + 4 > n) { ok = false; i = n; return 0; }
    uint32_t v = uint32_t(p[i]) | uint32_t(p[i + 1]) << 8 | uint32_t(p[i + 2]) << 16 | uint32_t(p[i + 3]) << 24;
    i += 4;
    return v;
  }
  // A zero-terminated string; fails when the terminator is missing.
  std::pair<const uint8_t*, size_t> cstr() {
    const void* z = i < n ? std::memchr(p + i, 0, n - i) : nullptr;
    if (!z) { ok = false; i = n; return {p, 0}; }
    size_t len = size_t(static_cast<const uint8_t*>(z) - (p + i));
    auto r = std::make_pair(p + i, len);
    i += len + 1;
    return r;
  }
};

constexpr uint16_t kVersionFlags = kOnlySwf6Up | kIgnoreSwf6 | kOnlySwf7Up | kOnlySwf8Up | kOnlySwf9Up;

// Pushed literals up to this many bytes become permanent interned strings.
constexpr size_t kLiteralCacheMax = 64;

// Concatenations at least this long keep their halves until read.
constexpr size_t kRopeThreshold = 64;

// fmod, with whole positive operands (the common loop-counter case) done in integers.
double remainder(double b, double a) {
  constexpr double kExact = 9007199254740992.0;
  if (b >= 1 && a >= 1 && b < kExact && a < kExact && b == std::floor(b) && a == std::floor(a))
    return double(int64_t(b) % int64_t(a));
  return std::fmod(b, a);
}

void badCode(const char* what) { abortScript(std::string("bad bytecode: ") + what); }

void collectDuringRun(VmState& s) {
  Tracer t;
  s.traceRoots(t);
  for (ActiveFrame* f = s.frames; f; f = f->parent) f->trace(t);
  s.heap.collect(t);
}

struct Interp {
  VmState& s;
  Vm& vm;
  ActiveFrame& f;

  bool truth(const Value& v) {
    if (v.isBoolean()) return v.asBoolean();
    return vm.toBoolean(v);
  }
  double num(const Value& v) {
    if (v.isNumber()) return v.asNumber();
    return vm.toNumber(v);
  }

  Value pop() {
    if (s.stack.size() > f.stackBase) {
      Value v = s.stack.back();
      s.stack.pop_back();
      return v;
    }
    return Value();
  }
  Value& top() {
    if (s.stack.size() <= f.stackBase) s.stack.push_back(Value());
    return s.stack.back();
  }
  void push(const Value& v) { s.stack.push_back(v); }
  void pushBool(bool b) {
    if (s.version < 5) push(Value::number(b ? 1 : 0));
    else push(Value::boolean(b));
  }
  size_t available() const { return s.stack.size() - f.stackBase; }
  // A pushed literal: the same bytes give the same string while it stays in the cache.
  String* literal(const uint8_t* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    auto& e = s.literals[h % s.literals.size()];
    if (e.string && e.bytes.size() == n && std::memcmp(e.bytes.data(), p, n) == 0) return e.string;
    String* str = s.make<String>(decodeActionString(p, n, s.version));
    e.bytes.assign(reinterpret_cast<const char*>(p), n);
    e.string = str;
    return str;
  }
  String* text(const uint8_t* p, size_t n) { return s.make<String>(decodeActionString(p, n, s.version)); }

  void tick() {
    ++s.actions;
    if (s.abortPending) abortScript(s.abortMessage);
    if (s.limits.actionBudget && s.actions > s.limits.actionBudget)
      abortScript("script stopped: action limit reached");
    if ((s.actions & 0x3FF) == 0) {
      if (s.hasDeadline && std::chrono::steady_clock::now() > s.deadline)
        abortScript("script stopped: it ran longer than the time limit");
      if (s.heap.bytesSinceCollect() > s.limits.collectAfterBytes && f.gcSafe && s.nativeDepth == 0 && s.outerRuns == 1)
        collectDuringRun(s);
    }
  }

  uint32_t jumpTarget(uint32_t next, int16_t offset) {
    int64_t t = int64_t(next) + offset;
    if (t < 0 || t > int64_t(f.end) || (f.isFunction && t < int64_t(f.codeStart)))
      badCode("jump out of range");
    return uint32_t(t);
  }

  // ---- operations -------------------------------------------------------------------------
  Value add2(const Value& b, const Value& a) {
    if (b.isNumber() && a.isNumber()) return Value::number(b.asNumber() + a.asNumber());
    Value pb = vm.toPrimitive(b), pa = vm.toPrimitive(a);
    if (pb.isString() || pa.isString()) {
      String* sb = vm.toString(pb);
      String* sa = vm.toString(pa);
      if (sa->size() == 0) return Value::string(sb);
      if (sb->size() + sa->size() > kMaxStringLength) abortScript("script stopped: string too long");
      if (sb->size() + sa->size() >= kRopeThreshold) return Value::string(s.make<String>(sb, sa));
      std::u16string r;
      r.reserve(sb->text().size() + sa->text().size());
      r += sb->text();
      r += sa->text();
      return Value::string(vm.newString(std::move(r)));
    }
    return Value::number(vm.toNumber(pb) + vm.toNumber(pa));
  }

  // B < A with ECMA rules; nullopt when a NaN takes part.
  std::optional<bool> less(const Value& b, const Value& a) {
    if (b.isNumber() && a.isNumber()) {
      double x = b.asNumber(), y = a.asNumber();
      if (std::isnan(x) || std::isnan(y)) return std::nullopt;
      return x < y;
    }
    Value pb = vm.toPrimitive(b), pa = vm.toPrimitive(a);
    if (pb.isString() && pa.isString()) return pb.asText() < pa.asText();
    double x = vm.toNumber(pb), y = vm.toNumber(pa);
    if (std::isnan(x) || std::isnan(y)) return std::nullopt;
    return x < y;
  }
  void pushCompare(std::optional<bool> r) {
    if (!r) push(s.version >= 5 ? Value() : Value::number(0));
    else pushBool(*r);
  }

  Object* currentTarget() { return f.target; }

  // Functions get their activation object (locals by name) only when they first need one.
  Object* activation() {
    if (!f.varObject) {
      Object* act = s.make<Object>(nullptr);
      f.scope = s.make<Scope>(act, f.scope);
      f.varObject = act;
    }
    return f.varObject;
  }

  void setTarget(Object* t) {
    f.target = t;
    if (!f.isFunction && f.blocks.empty()) {
      Object* base = t ? t : f.originalTarget;
      f.scope = s.make<Scope>(base, nullptr);
      f.varObject = base;
    }
  }

  // Reads up to n arguments (first popped = first argument) into `out`.
  size_t popArgs(Value* inlineBuf, size_t inlineCap, std::vector<Value>& heap, const Value& countValue,
                 const Value*& argv) {
    double d = vm.toNumber(countValue);
    size_t n = 0;
    if (d > 0) n = d >= double(available()) ? available() : size_t(d);
    Value* dst = inlineBuf;
    if (n > inlineCap) {
      heap.resize(n);
      dst = heap.data();
    }
    for (size_t i = 0; i < n; ++i) dst[i] = pop();
    argv = dst;
    return n;
  }

  Object* makeSuper() {
    Object* home = f.home;
    Object* o = s.make<Object>(home ? home->proto() : nullptr);
    o->setNativeData(std::make_unique<SuperData>(home, f.thisValue));
    return o;
  }

  Value getVariable(String* name) {
    Atom a = s.atomOf(name);
    if (f.isFunction && a == s.n.superName) return Value::object(makeSuper());
    return getVariableByName(s, &f, f.target ? f.target : f.originalTarget, name);
  }

  void callFunctionAction() {
    Value name = pop();
    Value count = pop();
    Value buf[8];
    std::vector<Value> heap;
    const Value* argv;
    size_t argc = popArgs(buf, 8, heap, count, argv);
    Value fn = getVariable(vm.toString(name));
    Object* fo = fn.objectOrNull();
    if (!fo || !fo->isFunction()) {
      push(Value());
      return;
    }
    push(invokeFunction(s, fo, Value(), std::span<const Value>(argv, argc), nullptr, false, true));
  }

  void callMethodAction(bool construct) {
    Value name = pop();
    Value objv = pop();
    Value count = pop();
    Value buf[8];
    std::vector<Value> heap;
    const Value* argv;
    size_t argc = popArgs(buf, 8, heap, count, argv);
    std::span<const Value> args(argv, argc);
    Object* obj = objv.objectOrNull();
    SuperData* sup = obj ? obj->nativeAs<SuperData>() : nullptr;
    bool noName = name.isUndefined() || (name.isString() && name.asText().empty());
    if (noName) {
      if (sup) {
        Object* home = sup->home;
        Value ctor;
        if (home) ctor = vm.get(home, s.n.ctorHidden);
        if (!ctor.isObject() && home && home->proto()) ctor = vm.get(home->proto(), s.n.constructor);
        Object* c = ctor.objectOrNull();
        if (c && c->isFunction())
          push(invokeFunction(s, c, sup->thisValue, args, home ? home->proto() : nullptr, false, true));
        else
          push(Value());
        return;
      }
      if (!obj || !obj->isFunction()) {
        push(Value());
        return;
      }
      push(construct ? constructObject(s, obj, args, true) : invokeFunction(s, obj, Value(), args, nullptr, false, true));
      return;
    }
    Atom a = vm.toAtom(name);
    Object* holder = nullptr;
    Value fn;
    Value thisValue = objv;
    if (sup) {
      if (obj->proto()) fn = getProperty(vm, obj->proto(), a, sup->thisValue, &holder);
      thisValue = sup->thisValue;
    } else if (obj) {
      fn = getProperty(vm, obj, a, objv, &holder);
    } else if (objv.isString() || objv.isNumber() || objv.isBoolean()) {
      Object* proto = objv.isString() ? s.stringProto : objv.isNumber() ? s.numberProto : s.booleanProto;
      fn = getProperty(vm, proto, a, objv, &holder);
    }
    Object* fo = fn.objectOrNull();
    if (!fo || !fo->isFunction()) {
      push(Value());
      return;
    }
    if (construct) push(constructObject(s, fo, args, true));
    else push(invokeFunction(s, fo, thisValue, args, holder, false, true));
  }

  void newObjectAction() {
    Value name = pop();
    Value count = pop();
    Value buf[8];
    std::vector<Value> heap;
    const Value* argv;
    size_t argc = popArgs(buf, 8, heap, count, argv);
    Value ctor = getVariable(vm.toString(name));
    Object* c = ctor.objectOrNull();
    if (!c || !c->isFunction()) {
      push(Value());
      return;
    }
    push(constructObject(s, c, std::span<const Value>(argv, argc), true));
  }

  Object* defineFunction(Reader& r, bool v2, uint32_t next) {
    if (f.isFunction) activation();
    auto fd = std::make_unique<FunctionData>();
    auto [np, nn] = r.cstr();
    std::u16string fname = decodeActionString(np, nn, s.version);
    uint16_t count = r.u16();
    fd->isFunction2 = v2;
    if (v2) {
      fd->registerCount = r.u8();
      fd->flags = r.u16();
    }
    for (uint16_t i = 0; i < count && r.ok; ++i) {
      FunctionParam p{kNoAtom, 0};
      if (v2) p.reg = r.u8();
      auto [pp, pn] = r.cstr();
      p.name = s.atoms.intern(decodeActionString(pp, pn, s.version));
      fd->params.push_back(p);
    }
    uint16_t size = r.u16();
    if (!r.ok) badCode("truncated function definition");
    if (uint64_t(next) + size > f.end) badCode("function body beyond its block");
    fd->code = *f.block;
    fd->start = next;
    fd->end = next + size;
    fd->scope = f.scope;
    fd->pool = f.pool;
    fd->definingTarget = f.originalTarget;
    if (!fname.empty()) fd->name = s.atoms.intern(fname);
    Atom nameAtom = fd->name;
    Object* fn = s.make<Object>(s.functionProto);
    fn->setFunction(std::move(fd));
    Object* proto = s.make<Object>(s.objectProto);
    proto->defineOwn(s.n.constructor, Value::object(fn), kDontEnum);
    fn->defineOwn(s.n.prototype, Value::object(proto), kDontEnum);
    f.pc = next + size;
    if (nameAtom != kNoAtom) {
      if (f.isFunction) activation()->defineOwn(nameAtom, Value::object(fn));
      else if (f.varObject) vm.set(f.varObject, nameAtom, Value::object(fn));
      return nullptr;
    }
    return fn;
  }

  void pushAction(const uint8_t* p, size_t n) {
    Reader r{p, n};
    while (r.i < n) {
      uint8_t type = r.u8();
      switch (type) {
        case 0: {
          auto [sp, sn] = r.cstr();
          if (!r.ok) badCode("truncated push");
          push(Value::string(sn <= kLiteralCacheMax ? literal(sp, sn) : text(sp, sn)));
          break;
        }
        case 1: {
          uint32_t bits = r.u32();
          float fl;
          std::memcpy(&fl, &bits, 4);
          push(Value::number(fl));
          break;
        }
        case 2: push(Value::null()); break;
        case 3: push(Value()); break;
        case 4: {
          uint8_t reg = r.u8();
          push(reg < f.regCount ? s.registers[f.regBase + reg] : Value());
          break;
        }
        case 5: push(Value::boolean(r.u8() != 0)); break;
        case 6: {
          uint64_t hi = r.u32();
          uint64_t lo = r.u32();
          uint64_t bits = hi << 32 | lo;
          double d;
          std::memcpy(&d, &bits, 8);
          push(Value::number(d));
          break;
        }
        case 7: push(Value::number(double(int32_t(r.u32())))); break;
        case 8:
        case 9: {
          uint16_t idx = type == 8 ? r.u8() : r.u16();
          if (f.pool && idx < f.pool->values.size()) push(f.pool->values[idx]);
          else push(Value());
          break;
        }
        default:
          badCode("unknown push type");
      }
      if (!r.ok) badCode("truncated push");
    }
  }

  // Skips `count` actions after the current one (WaitForFrame).
  void skipActions(uint32_t count) {
    for (uint32_t i = 0; i < count && f.pc < f.end; ++i) {
      uint8_t op = f.code[f.pc];
      if (op >= 0x80) {
        if (f.pc + 3 > f.end) badCode("truncated action");
        uint32_t len = f.code[f.pc + 1] | f.code[f.pc + 2] << 8;
        f.pc += 3 + len;
        if (f.pc > f.end) badCode("truncated action");
      } else {
        f.pc += 1;
      }
    }
  }

  // "label", "3", "/clip:label" for GotoFrame2 and Call: the target clip and the frame.
  struct FrameRef {
    Object* clip;
    int32_t frame;  // zero-based, -1 = by label
    std::u16string label;
  };
  FrameRef frameRef(const Value& v) {
    FrameRef ref{currentTarget(), -1, {}};
    if (!v.isString()) {
      double d = vm.toNumber(v);
      ref.frame = std::isfinite(d) ? clampedInteger<int32_t>(d - 1) : -1;
      if (ref.frame < 0) ref.frame = 0;
      return ref;
    }
    std::u16string t = v.asText();
    size_t colon = t.rfind(u':');
    if (colon != std::u16string::npos) {
      ref.clip = resolvePath(s, &f, currentTarget(), std::u16string_view(t).substr(0, colon));
      t = t.substr(colon + 1);
    }
    double d = stringToNumber(t, 7);
    if (!t.empty() && std::isfinite(d)) ref.frame = d >= 1 ? clampedInteger<int32_t>(d) - 1 : 0;
    else ref.label = t;
    return ref;
  }

  void getUrl(const std::u16string& url, const std::u16string& target, UrlMethod method, bool loadTarget,
              bool loadVariables) {
    static constexpr std::u16string_view kFs = u"fscommand:";
    if (url.size() >= kFs.size()) {
      bool fs = true;
      for (size_t i = 0; i < kFs.size(); ++i) {
        char16_t c = url[i];
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        if (c != kFs[i]) { fs = false; break; }
      }
      if (fs) {
        s.host.fsCommand(url.substr(kFs.size()), target);
        return;
      }
    }
    if (!s.hooks) return;
    UrlRequest req;
    req.url = url;
    req.target = target;
    req.method = method;
    req.loadTarget = loadTarget;
    req.loadVariables = loadVariables;
    req.sourceClip = currentTarget();
    s.hooks->getUrl(req);
  }

  void tryAction(Reader& r, uint32_t next) {
    uint8_t flags = r.u8();
    uint16_t trySize = r.u16(), catchSize = r.u16(), finallySize = r.u16();
    Block b;
    b.kind = Block::Kind::Try;
    b.hasCatch = flags & 1;
    b.catchInRegister = flags & 4;
    if (b.catchInRegister) {
      b.catchRegister = r.u8();
    } else {
      auto [np, nn] = r.cstr();
      b.catchName = s.atoms.intern(decodeActionString(np, nn, s.version));
    }
    if (!r.ok) badCode("truncated try");
    if (!(flags & 2)) finallySize = 0;
    uint64_t endAll = uint64_t(next) + trySize + catchSize + finallySize;
    if (endAll > f.end) badCode("try block beyond its code");
    b.regionStart = next;
    b.regionEnd = next + trySize;
    b.catchStart = next + trySize;
    b.finallyStart = b.catchStart + catchSize;
    b.finallyEnd = b.finallyStart + finallySize;
    b.stackHeight = s.stack.size();
    f.blocks.push_back(b);
  }

  void withAction(Reader& r, uint32_t next) {
    uint16_t size = r.u16();
    if (!r.ok || uint64_t(next) + size > f.end) badCode("with block beyond its code");
    if (f.isFunction) activation();
    Value v = pop();
    Block b;
    b.kind = Block::Kind::With;
    b.regionStart = next;
    b.regionEnd = next + size;
    b.savedScope = f.scope;
    f.blocks.push_back(b);
    if (Object* o = vm.toObject(v)) f.scope = s.make<Scope>(o, f.scope);
  }

  // Enters the finally block of the innermost try (or leaves it when there is none), with
  // `pending` to finish afterwards.
  void enterFinally(Block& b, Block::Pending pending, const Value& value, uint32_t jumpTo) {
    if (b.finallyEnd > b.finallyStart) {
      b.state = Block::State::InFinally;
      b.pending = pending;
      b.pendingValue = value;
      b.jumpTarget = jumpTo;
      b.regionStart = b.finallyStart;
      b.regionEnd = b.finallyEnd;
      f.pc = b.finallyStart;
    } else {
      f.blocks.pop_back();
      f.pc = jumpTo;
    }
  }

  // Return: runs enclosing finally blocks first. True when the frame returns now.
  bool doReturn(const Value& v) {
    while (!f.blocks.empty()) {
      Block& b = f.blocks.back();
      if (b.kind == Block::Kind::With) {
        f.scope = b.savedScope;
        f.blocks.pop_back();
        continue;
      }
      if (b.state != Block::State::InFinally && b.finallyEnd > b.finallyStart) {
        enterFinally(b, Block::Pending::Return, v, 0);
        return false;
      }
      f.blocks.pop_back();
    }
    return true;
  }

  // The pc left the innermost block's region. True when the frame returns (value in `ret`).
  bool leaveBlock(Value& ret) {
    Block& b = f.blocks.back();
    if (b.kind == Block::Kind::With) {
      f.scope = b.savedScope;
      f.blocks.pop_back();
      return false;
    }
    uint32_t pc = f.pc;
    if (b.state == Block::State::InFinally) {
      Block done = b;
      f.blocks.pop_back();
      if (pc != done.finallyEnd) return false;  // jumped out of the finally: pending dropped
      switch (done.pending) {
        case Block::Pending::None: return false;
        case Block::Pending::Jump: f.pc = done.jumpTarget; return false;
        case Block::Pending::Throw: throw ScriptException{done.pendingValue};
        case Block::Pending::Return:
          if (doReturn(done.pendingValue)) {
            ret = done.pendingValue;
            return true;
          }
          return false;
      }
      return false;
    }
    uint32_t dest = pc == b.regionEnd ? b.finallyEnd : pc;
    enterFinally(b, Block::Pending::Jump, Value(), dest);
    return false;
  }

  // A script exception reached this frame. True when a handler here takes it.
  bool handle(const Value& v) {
    while (!f.blocks.empty()) {
      Block& b = f.blocks.back();
      if (b.kind == Block::Kind::With) {
        f.scope = b.savedScope;
        f.blocks.pop_back();
        continue;
      }
      if (b.state == Block::State::InTry) {
        s.stack.resize(std::max(b.stackHeight, f.stackBase));
        if (b.hasCatch) {
          b.state = Block::State::InCatch;
          b.regionStart = b.catchStart;
          b.regionEnd = b.finallyStart;
          f.pc = b.catchStart;
          if (b.catchInRegister) {
            if (b.catchRegister < f.regCount) s.registers[f.regBase + b.catchRegister] = v;
          } else {
            if (f.isFunction) {
              activation()->defineOwn(b.catchName, v);
            } else {
              String* nm = s.atomString(b.catchName);
              setVariableByName(s, &f, f.originalTarget, nm, v);
            }
          }
          return true;
        }
        if (b.finallyEnd > b.finallyStart) {
          enterFinally(b, Block::Pending::Throw, v, 0);
          return true;
        }
        f.blocks.pop_back();
        continue;
      }
      if (b.state == Block::State::InCatch && b.finallyEnd > b.finallyStart) {
        s.stack.resize(std::max(b.stackHeight, f.stackBase));
        enterFinally(b, Block::Pending::Throw, v, 0);
        return true;
      }
      f.blocks.pop_back();
    }
    return false;
  }

  Value loop();
};

Value Interp::loop() {
  const uint8_t* code = f.code;
  for (;;) {
    if (!f.blocks.empty()) {
      const Block& b = f.blocks.back();
      if (f.pc < b.regionStart || f.pc >= b.regionEnd) {
        Value ret;
        if (leaveBlock(ret)) return ret;
        continue;
      }
    }
    if (f.pc >= f.end) return Value();
    tick();
    uint32_t pc = f.pc;
    uint8_t op = code[pc];
    uint32_t next = pc + 1;
    uint32_t len = 0;
    if (op >= 0x80) {
      if (pc + 3 > f.end) badCode("truncated action");
      len = code[pc + 1] | code[pc + 2] << 8;
      next = pc + 3 + len;
      if (next > f.end) badCode("truncated action");
    }
    const uint8_t* data = code + pc + 3;
    f.pc = next;
    switch (op) {
      case 0x00:
        return Value();

      // Timeline.
      case 0x04: if (s.hooks && f.target) s.hooks->nextFrame(f.target); break;
      case 0x05: if (s.hooks && f.target) s.hooks->prevFrame(f.target); break;
      case 0x06: if (s.hooks && f.target) s.hooks->play(f.target); break;
      case 0x07: if (s.hooks && f.target) s.hooks->stop(f.target); break;
      case 0x08: if (s.hooks) s.hooks->toggleQuality(); break;
      case 0x09: if (s.hooks) s.hooks->stopSounds(); break;

      // Arithmetic of SWF 4 (numbers only).
      case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x3F: {
        double a = num(pop());
        double b = num(pop());
        double r = 0;
        switch (op) {
          case 0x0A: r = b + a; break;
          case 0x0B: r = b - a; break;
          case 0x0C: r = b * a; break;
          case 0x0D:
            if (a == 0 && s.version < 5) {
              push(vm.str(std::string_view("#ERROR#")));
              continue;
            }
            r = b / a;
            break;
          case 0x3F: r = remainder(b, a); break;
        }
        push(Value::number(r));
        break;
      }
      case 0x0E: {  // Equals (numeric)
        double a = vm.toNumber(pop());
        double b = vm.toNumber(pop());
        pushBool(b == a);
        break;
      }
      case 0x0F: {  // Less (numeric)
        double a = vm.toNumber(pop());
        double b = vm.toNumber(pop());
        pushBool(b < a);
        break;
      }
      case 0x10: {
        bool a = vm.toBoolean(pop());
        bool b = vm.toBoolean(pop());
        pushBool(a && b);
        break;
      }
      case 0x11: {
        bool a = vm.toBoolean(pop());
        bool b = vm.toBoolean(pop());
        pushBool(a || b);
        break;
      }
      case 0x12: pushBool(!truth(pop())); break;
      case 0x13: {  // StringEquals
        String* a = vm.toString(pop());
        String* b = vm.toString(pop());
        pushBool(a->text() == b->text());
        break;
      }
      case 0x14: case 0x31:  // StringLength, MBStringLength
        push(Value::number(double(vm.toString(pop())->text().size())));
        break;
      case 0x15: case 0x35: {  // StringExtract, MBStringExtract: string, 1-based index, count
        double count = vm.toNumber(pop());
        double index = vm.toNumber(pop());
        const std::u16string& t = vm.toString(pop())->text();
        int64_t i0 = std::isfinite(index) ? int64_t(clampedInteger<int32_t>(index)) - 1 : 0;
        if (i0 < 0) i0 = 0;
        int64_t n = std::isfinite(count) ? clampedInteger<int32_t>(count) : 0;
        if (i0 > int64_t(t.size()) || n <= 0) {
          push(vm.str(std::u16string_view()));
          break;
        }
        if (n > int64_t(t.size()) - i0) n = int64_t(t.size()) - i0;
        push(Value::string(vm.newString(t.substr(size_t(i0), size_t(n)))));
        break;
      }
      case 0x17: pop(); break;
      case 0x18: {  // ToInteger
        double d = vm.toNumber(pop());
        push(Value::number(std::isnan(d) ? 0 : std::trunc(d)));
        break;
      }
      case 0x1C: {  // GetVariable
        Value name = pop();
        push(getVariable(name.isString() ? name.asString() : vm.toString(name)));
        break;
      }
      case 0x1D: {  // SetVariable
        Value v = pop();
        Value name = pop();
        setVariableByName(s, &f, f.target ? f.target : f.originalTarget, vm.toString(name), v);
        break;
      }
      case 0x20: {  // SetTarget2
        Value t = pop();
        if (t.isObject()) setTarget(t.asObject());
        else {
          std::u16string path = vm.toText(t);
          setTarget(path.empty() ? f.originalTarget : resolvePath(s, &f, f.originalTarget, path));
        }
        break;
      }
      case 0x21: {  // StringAdd
        String* a = vm.toString(pop());
        String* b = vm.toString(pop());
        if (a->size() + b->size() > kMaxStringLength) abortScript("script stopped: string too long");
        if (a->size() + b->size() >= kRopeThreshold) push(Value::string(s.make<String>(b, a)));
        else push(Value::string(vm.newString(b->text() + a->text())));
        break;
      }
      case 0x22: {  // GetProperty
        int32_t index = vm.toInt32(pop());
        Value t = pop();
        Object* clip = t.isObject() ? t.asObject() : nullptr;
        if (!clip) {
          std::u16string path = vm.toText(t);
          clip = path.empty() ? currentTarget() : resolvePath(s, &f, currentTarget(), path);
        }
        if (s.hooks && clip && index >= 0 && index < kClipPropertyCount && clip->kind() == ObjectKind::Host)
          push(s.hooks->getProperty(clip, ClipProperty(index)));
        else
          push(Value());
        break;
      }
      case 0x23: {  // SetProperty
        Value v = pop();
        int32_t index = vm.toInt32(pop());
        Value t = pop();
        Object* clip = t.isObject() ? t.asObject() : nullptr;
        if (!clip) {
          std::u16string path = vm.toText(t);
          clip = path.empty() ? currentTarget() : resolvePath(s, &f, currentTarget(), path);
        }
        if (s.hooks && clip && index >= 0 && index < kClipPropertyCount && clip->kind() == ObjectKind::Host)
          s.hooks->setProperty(clip, ClipProperty(index), v);
        break;
      }
      case 0x24: {  // CloneSprite
        int32_t depth = vm.toInt32(pop());
        std::u16string name = vm.toText(pop());
        Value src = pop();
        Object* clip = src.isObject() ? src.asObject() : resolvePath(s, &f, currentTarget(), vm.toText(src));
        if (s.hooks && clip) s.hooks->cloneSprite(clip, name, depth);
        break;
      }
      case 0x25: {  // RemoveSprite
        Value t = pop();
        Object* clip = t.isObject() ? t.asObject() : resolvePath(s, &f, currentTarget(), vm.toText(t));
        if (s.hooks && clip) s.hooks->removeSprite(clip);
        break;
      }
      case 0x26: {  // Trace
        Value v = pop();
        s.host.trace(v.isUndefined() ? std::u16string(u"undefined") : vm.toText(v));
        break;
      }
      case 0x27: {  // StartDrag
        Value t = pop();
        bool lock = vm.toBoolean(pop());
        bool constrain = vm.toBoolean(pop());
        std::optional<swf::Rect> rect;
        if (constrain) {
          double y2 = vm.toNumber(pop()), x2 = vm.toNumber(pop());
          double y1 = vm.toNumber(pop()), x1 = vm.toNumber(pop());
          rect = swf::Rect{swf::pixelsToTwips(x1), swf::pixelsToTwips(x2), swf::pixelsToTwips(y1),
                           swf::pixelsToTwips(y2)};
        }
        Object* clip = t.isObject() ? t.asObject() : resolvePath(s, &f, currentTarget(), vm.toText(t));
        if (s.hooks && clip) s.hooks->startDrag(clip, lock, rect);
        break;
      }
      case 0x28: if (s.hooks) s.hooks->stopDrag(); break;
      case 0x29: {  // StringLess
        String* a = vm.toString(pop());
        String* b = vm.toString(pop());
        pushBool(b->text() < a->text());
        break;
      }
      case 0x68: {  // StringGreater
        String* a = vm.toString(pop());
        String* b = vm.toString(pop());
        pushBool(b->text() > a->text());
        break;
      }
      case 0x2A:  // Throw
        throw ScriptException{pop()};
      case 0x2B: {  // CastOp
        Value o = pop();
        Value c = pop();
        push(vm.instanceOf(o, c.objectOrNull()) ? o : Value::null());
        break;
      }
      case 0x2C: {  // ImplementsOp
        Value c = pop();
        double n = vm.toNumber(pop());
        Object* ctor = c.objectOrNull();
        Object* proto = ctor ? vm.get(ctor, s.n.prototype).objectOrNull() : nullptr;
        size_t count = n > 0 ? (n > double(available()) ? available() : size_t(n)) : 0;
        for (size_t i = 0; i < count; ++i) {
          Object* iface = pop().objectOrNull();
          if (proto && iface) proto->interfaces().push_back(iface);
        }
        break;
      }
      case 0x30: {  // RandomNumber
        int32_t max = vm.toInt32(pop());
        push(Value::number(max > 0 ? double(s.random() % uint32_t(max)) : 0));
        break;
      }
      case 0x32: case 0x36: {  // CharToAscii, MBCharToAscii
        const std::u16string& t = vm.toString(pop())->text();
        push(t.empty() ? Value::number(std::nan("")) : Value::number(t[0]));
        break;
      }
      case 0x33: case 0x37: {  // AsciiToChar, MBAsciiToChar
        char16_t c = char16_t(uint32_t(vm.toInt32(pop())) & 0xFFFF);
        push(Value::string(vm.newString(std::u16string(1, c))));
        break;
      }
      case 0x34:  // GetTime
        push(Value::number(std::floor(s.host.nowMs())));
        break;
      case 0x3A: {  // Delete
        Value name = pop();
        Value ov = pop();
        Object* o = ov.objectOrNull();
        pushBool(o && vm.remove(o, vm.toAtom(name)));
        break;
      }
      case 0x3B: {  // Delete2
        Value name = pop();
        Atom a = vm.toAtom(name);
        bool done = false;
        for (Scope* sc = f.scope; sc; sc = sc->next) {
          if (sc->object->findOwn(a)) {
            done = vm.remove(sc->object, a);
            break;
          }
        }
        pushBool(done);
        break;
      }
      case 0x3C: {  // DefineLocal
        Value v = pop();
        Atom a = vm.toAtom(pop());
        if (f.isFunction) activation()->defineOwn(a, v);
        else if (f.varObject) vm.set(f.varObject, a, v);
        break;
      }
      case 0x41: {  // DefineLocal2
        Atom a = vm.toAtom(pop());
        if (f.isFunction) activation();
        if (f.varObject && !f.varObject->findOwn(a)) {
          if (f.isFunction) f.varObject->defineOwn(a, Value());
          else vm.set(f.varObject, a, Value());
        }
        break;
      }
      case 0x3D: callFunctionAction(); break;
      case 0x3E: {  // Return
        Value v = pop();
        if (doReturn(v)) return v;
        break;
      }
      case 0x40: newObjectAction(); break;
      case 0x42: {  // InitArray
        double n = vm.toNumber(pop());
        size_t count = n > 0 ? (n > double(available()) ? available() : size_t(n)) : 0;
        Object* a = vm.newArray();
        a->elements().resize(count);
        for (size_t i = 0; i < count; ++i) a->elements()[i] = pop();
        push(Value::object(a));
        break;
      }
      case 0x43: {  // InitObject
        double n = vm.toNumber(pop());
        size_t count = n > 0 ? (n > double(available() / 2) ? available() / 2 : size_t(n)) : 0;
        Object* o = vm.newObject();
        std::vector<std::pair<Value, Value>> pairs(count);
        for (size_t i = 0; i < count; ++i) {
          pairs[i].second = pop();
          pairs[i].first = pop();
        }
        for (size_t i = count; i-- > 0;) vm.set(o, vm.toAtom(pairs[i].first), pairs[i].second);
        push(Value::object(o));
        break;
      }
      case 0x44: push(vm.str(vm.typeOf(pop()))); break;
      case 0x45: {  // TargetPath
        Value v = pop();
        Object* o = v.objectOrNull();
        if (o && o->kind() == ObjectKind::Host && o->host() && s.hooks)
          push(vm.str(s.hooks->targetPath(o, false)));
        else
          push(Value());
        break;
      }
      case 0x46: case 0x55: {  // Enumerate, Enumerate2
        Value v = pop();
        Object* o = op == 0x46 ? getVariable(vm.toString(v)).objectOrNull() : vm.toObject(v);
        push(Value::null());
        if (!o) break;
        std::vector<Atom> names = vm.enumerate(o);
        for (size_t i = names.size(); i-- > 0;) push(Value::string(s.atomString(names[i])));
        break;
      }
      case 0x47: {  // Add2
        Value a = pop();
        Value b = pop();
        push(add2(b, a));
        break;
      }
      case 0x48: {  // Less2
        Value a = pop();
        Value b = pop();
        pushCompare(less(b, a));
        break;
      }
      case 0x67: {  // Greater
        Value a = pop();
        Value b = pop();
        pushCompare(less(a, b));
        break;
      }
      case 0x49: {  // Equals2
        Value a = pop();
        Value b = pop();
        pushBool(vm.looseEquals(b, a));
        break;
      }
      case 0x66: {  // StrictEquals
        Value a = pop();
        Value b = pop();
        pushBool(vm.strictEquals(b, a));
        break;
      }
      case 0x4A: push(Value::number(vm.toNumber(pop()))); break;
      case 0x4B: push(Value::string(vm.toString(pop()))); break;
      case 0x4C: { Value v = top(); push(v); break; }
      case 0x4D: {
        Value a = pop();
        Value b = pop();
        push(a);
        push(b);
        break;
      }
      case 0x4E: {  // GetMember
        Value name = pop();
        Value o = pop();
        if (name.isNumber() && o.isObject() && o.asObject()->isArray()) {
          double d = name.asNumber();
          auto& el = o.asObject()->elements();
          if (d >= 0 && d < double(el.size()) && d == double(size_t(d))) {
            push(el[size_t(d)]);
            break;
          }
        }
        if (Object* obj = o.objectOrNull(); obj && obj->kind() == ObjectKind::Plain && name.isString()) {
          // Own data property of a plain object: no getter, host or array rules apply.
          const Property* p = obj->findOwn(s.atomOf(name.asString()));
          if (p && !p->accessor && !(p->flags & kVersionFlags)) {
            push(p->value);
            break;
          }
        }
        push(o.isNullish() ? Value() : vm.get(o, vm.toAtom(name)));
        break;
      }
      case 0x4F: {  // SetMember
        Value v = pop();
        Value name = pop();
        Value o = pop();
        if (name.isNumber() && o.isObject() && o.asObject()->isArray() && o.asObject()->watches().empty()) {
          double d = name.asNumber();
          auto& el = o.asObject()->elements();
          if (d >= 0 && d < double(el.size()) && d == double(size_t(d))) {
            el[size_t(d)] = v;
            break;
          }
        }
        if (Object* obj = o.objectOrNull()) {
          Atom a = vm.toAtom(name);
          if (obj->kind() == ObjectKind::Plain && obj->watches().empty() && a != s.n.proto) {
            Property* p = obj->findOwn(a);
            if (p && !p->accessor && !(p->flags & (kReadOnly | kVersionFlags))) {
              p->value = v;
              break;
            }
          }
          vm.set(obj, a, v);
        }
        break;
      }
      case 0x50: push(Value::number(num(pop()) + 1)); break;
      case 0x51: push(Value::number(num(pop()) - 1)); break;
      case 0x52: callMethodAction(false); break;
      case 0x53: callMethodAction(true); break;
      case 0x54: {  // InstanceOf
        Value c = pop();
        Value o = pop();
        pushBool(vm.instanceOf(o, c.objectOrNull()));
        break;
      }
      case 0x60: case 0x61: case 0x62: {
        int32_t a = vm.toInt32(pop());
        int32_t b = vm.toInt32(pop());
        int32_t r = op == 0x60 ? (b & a) : op == 0x61 ? (b | a) : (b ^ a);
        push(Value::number(r));
        break;
      }
      case 0x63: case 0x64: case 0x65: {
        uint32_t n = uint32_t(vm.toInt32(pop())) & 31;
        int32_t b = vm.toInt32(pop());
        double r;
        if (op == 0x63) r = int32_t(uint32_t(b) << n);
        else if (op == 0x64) r = b >> n;
        else r = uint32_t(b) >> n;
        push(Value::number(r));
        break;
      }
      case 0x69: {  // Extends
        Value super = pop();
        Value sub = pop();
        Object* sup = super.objectOrNull();
        Object* sb = sub.objectOrNull();
        if (!sup || !sb) break;
        Object* proto = s.make<Object>(vm.get(sup, s.n.prototype).objectOrNull());
        proto->defineOwn(s.n.ctorHidden, super, kDontEnum);
        vm.set(sb, s.n.prototype, Value::object(proto));
        break;
      }

      // Actions with data.
      case 0x81: {  // GotoFrame
        Reader r{data, len};
        uint16_t frame = r.u16();
        if (s.hooks && f.target) s.hooks->gotoFrame(f.target, frame, false);
        break;
      }
      case 0x83: {  // GetURL
        Reader r{data, len};
        auto [up, un] = r.cstr();
        auto [tp, tn] = r.cstr();
        if (!r.ok) badCode("truncated GetURL");
        getUrl(decodeActionString(up, un, s.version), decodeActionString(tp, tn, s.version), UrlMethod::None,
               false, false);
        break;
      }
      case 0x87: {  // StoreRegister
        Reader r{data, len};
        uint8_t reg = r.u8();
        if (!r.ok) badCode("truncated StoreRegister");
        Value v = available() ? s.stack.back() : Value();
        if (reg < f.regCount) s.registers[f.regBase + reg] = v;
        break;
      }
      case 0x88: {  // ConstantPool
        Reader r{data, len};
        uint16_t count = r.u16();
        ConstantPool* pool = s.make<ConstantPool>();
        for (uint16_t i = 0; i < count && r.ok; ++i) {
          auto [sp, sn] = r.cstr();
          if (!r.ok) break;
          String* str = text(sp, sn);
          pool->values.push_back(Value::string(str));
        }
        f.pool = pool;
        break;
      }
      case 0x8A: {  // WaitForFrame
        Reader r{data, len};
        uint16_t frame = r.u16();
        uint8_t skip = r.u8();
        if (s.hooks && f.target && s.hooks->framesLoaded(f.target) <= int32_t(frame)) skipActions(skip);
        break;
      }
      case 0x8B: {  // SetTarget
        Reader r{data, len};
        auto [np, nn] = r.cstr();
        std::u16string path = decodeActionString(np, nn, s.version);
        setTarget(path.empty() ? f.originalTarget : resolvePath(s, &f, f.originalTarget, path));
        break;
      }
      case 0x8C: {  // GoToLabel
        Reader r{data, len};
        auto [np, nn] = r.cstr();
        if (s.hooks && f.target) s.hooks->gotoLabel(f.target, decodeActionString(np, nn, s.version), false);
        break;
      }
      case 0x8D: {  // WaitForFrame2
        Reader r{data, len};
        uint8_t skip = r.u8();
        FrameRef ref = frameRef(pop());
        if (s.hooks && ref.clip) {
          int32_t frame = ref.frame >= 0 ? ref.frame : s.hooks->frameOfLabel(ref.clip, ref.label);
          if (frame < 0 || s.hooks->framesLoaded(ref.clip) <= frame) skipActions(skip);
        }
        break;
      }
      case 0x8E:
      case 0x9B: {  // DefineFunction2, DefineFunction
        Reader r{data, len};
        if (Object* fn = defineFunction(r, op == 0x8E, next)) push(Value::object(fn));
        break;
      }
      case 0x8F: {
        Reader r{data, len};
        tryAction(r, next);
        break;
      }
      case 0x94: {
        Reader r{data, len};
        withAction(r, next);
        break;
      }
      case 0x96: pushAction(data, len); break;
      case 0x99: {  // Jump
        Reader r{data, len};
        int16_t off = int16_t(r.u16());
        if (!r.ok) badCode("truncated Jump");
        f.pc = jumpTarget(next, off);
        break;
      }
      case 0x9A: {  // GetURL2
        Reader r{data, len};
        uint8_t flags = r.u8();
        Value target = pop();
        Value url = pop();
        getUrl(vm.toText(url), vm.toText(target), UrlMethod((flags >> 6) & 3), flags & 2, flags & 1);
        break;
      }
      case 0x9D: {  // If
        Reader r{data, len};
        int16_t off = int16_t(r.u16());
        if (!r.ok) badCode("truncated If");
        if (truth(pop())) f.pc = jumpTarget(next, off);
        break;
      }
      case 0x9E: {  // Call
        FrameRef ref = frameRef(pop());
        if (!s.hooks || !ref.clip) break;
        int32_t frame = ref.frame >= 0 ? ref.frame : s.hooks->frameOfLabel(ref.clip, ref.label);
        if (frame < 0) break;
        for (const auto& block : s.hooks->frameActions(ref.clip, frame)) runBlock(s, block, ref.clip);
        break;
      }
      case 0x9F: {  // GotoFrame2
        Reader r{data, len};
        uint8_t flags = r.u8();
        uint16_t bias = (flags & 2) ? r.u16() : 0;
        FrameRef ref = frameRef(pop());
        if (!s.hooks || !ref.clip) break;
        if (ref.frame >= 0) s.hooks->gotoFrame(ref.clip, ref.frame + bias, flags & 1);
        else s.hooks->gotoLabel(ref.clip, ref.label, flags & 1);
        break;
      }
      default:
        break;  // unknown actions are skipped by their length
    }
  }
}

struct FrameGuard {
  VmState& s;
  ActiveFrame& f;
  FrameGuard(VmState& s, ActiveFrame& f) : s(s), f(f) {
    f.parent = s.frames;
    s.frames = &f;
    ++s.depth;
  }
  ~FrameGuard() {
    s.frames = f.parent;
    --s.depth;
    if (s.stack.size() > f.stackBase) s.stack.resize(f.stackBase);
    s.registers.resize(f.regBase);
  }
};

}  // namespace

void abortScript(const std::string& message) { throw ScriptAbort{message}; }

std::u16string decodeActionString(const uint8_t* p, size_t n, int version) {
  std::u16string out;
  out.reserve(n);
  if (version < 6) {
    for (size_t i = 0; i < n; ++i) out.push_back(char16_t(p[i]));
    return out;
  }
  size_t i = 0;
  while (i < n) {
    uint8_t c = p[i];
    uint32_t cp;
    size_t extra;
    if (c < 0x80) { cp = c; extra = 0; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
    else { out.push_back(char16_t(c)); ++i; continue; }
    bool good = true;
    for (size_t k = 1; k <= extra; ++k) {
      if (i + k >= n || (p[i + k] & 0xC0) != 0x80) { good = false; break; }
      cp = cp << 6 | (p[i + k] & 0x3F);
    }
    if (!good) {
      out.push_back(char16_t(c));
      ++i;
      continue;
    }
    i += extra + 1;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
  }
  return out;
}

Value execute(VmState& s, ActiveFrame& f) {
  Interp in{s, s.vm, f};
  for (;;) {
    try {
      return in.loop();
    } catch (ScriptException& e) {
      if (!in.handle(e.value)) throw;
    }
  }
}

void ActiveFrame::trace(Tracer& t) {
  t.mark(scope);
  t.mark(target);
  t.mark(originalTarget);
  t.mark(varObject);
  thisValue.trace(t);
  t.mark(pool);
  t.mark(callee);
  t.mark(home);
  t.mark(arguments);
  for (auto& b : blocks) {
    b.pendingValue.trace(t);
    t.mark(b.savedScope);
  }
}

Value runBlock(VmState& s, const swf::ActionBlock& code, Object* target) {
  if (!code || code->empty()) return Value();
  if (s.depth >= s.limits.maxRecursion) abortScript("script stopped: recursion too deep");
  ActiveFrame f;
  f.block = &code;
  f.code = code->data();
  f.end = uint32_t(std::min<size_t>(code->size(), 0xFFFFFFF0u));
  f.scope = target ? s.make<Scope>(target, nullptr) : nullptr;
  f.target = f.originalTarget = f.varObject = target;
  f.thisValue = Value::object(target);
  f.stackBase = s.stack.size();
  f.regBase = s.registers.size();
  f.regCount = 4;
  f.gcSafe = s.frames ? s.frames->gcSafe : true;
  s.registers.resize(f.regBase + f.regCount);
  FrameGuard guard(s, f);
  return execute(s, f);
}

Value invokeFunction(VmState& s, Object* fn, const Value& thisIn, std::span<const Value> args, Object* home,
                     bool constructing, bool cleanCall) {
  FunctionData* fd = fn->function();
  if (!fd) return Value();
  Vm& vm = s.vm;
  if (fd->native) {
    // Natives that call natives (toString of an array holding itself) recurse in C++ alone.
    if (s.nativeDepth >= s.limits.maxRecursion) abortScript("script stopped: recursion too deep");
    NativeCall call{vm, thisIn, args.data(), args.size(), fn, constructing};
    ++s.nativeDepth;
    struct Dec { uint32_t& d; ~Dec() { --d; } } dec{s.nativeDepth};
    return fd->native(call);
  }
  if (!fd->code) return Value();
  if (s.depth >= s.limits.maxRecursion) abortScript("script stopped: recursion too deep");
  ActiveFrame f;
  f.block = &fd->code;
  f.code = fd->code->data();
  f.codeStart = fd->start;
  f.pc = fd->start;
  f.end = fd->end;
  uint16_t flags = fd->isFunction2 ? fd->flags : 0;
  bool argumentsByName = !(flags & kSuppressArguments) && !(flags & kPreloadArguments);
  bool namedParams = !fd->isFunction2;
  for (const auto& p : fd->params) namedParams = namedParams || p.reg == 0;
  Object* act = nullptr;
  if (argumentsByName || namedParams) {
    act = s.make<Object>(nullptr);
    f.scope = s.make<Scope>(act, fd->scope);
  } else {
    f.scope = fd->scope;
  }
  f.varObject = act;
  f.target = f.originalTarget = fd->definingTarget;
  f.thisValue = thisIn.isNullish() ? Value::object(fd->definingTarget) : thisIn;
  f.pool = fd->pool;
  f.isFunction = true;
  f.gcSafe = cleanCall && s.frames && s.frames->gcSafe;
  f.callee = fn;
  Object* thisObj = f.thisValue.objectOrNull();
  f.home = home ? home : (thisObj ? thisObj->proto() : nullptr);
  f.stackBase = s.stack.size();
  f.regBase = s.registers.size();
  f.regCount = fd->isFunction2 ? fd->registerCount : 4;
  s.registers.resize(f.regBase + f.regCount);
  FrameGuard guard(s, f);
  (void)constructing;

  Object* arguments = nullptr;
  if (!(flags & kSuppressArguments)) {
    arguments = vm.newArray(args);
    f.arguments = arguments;
    arguments->defineOwn(s.n.callee, Value::object(fn), kDontEnum);
    Value caller = f.parent && f.parent->callee ? Value::object(f.parent->callee) : Value::null();
    arguments->defineOwn(s.n.caller, caller, kDontEnum);
  }
  if (fd->isFunction2) {
    uint32_t r = 1;
    auto preload = [&](const Value& v) {
      if (r < f.regCount) s.registers[f.regBase + r] = v;
      ++r;
    };
    if (flags & kPreloadThis) preload(f.thisValue);
    if (flags & kPreloadArguments) preload(Value::object(arguments));
    if (flags & kPreloadSuper) {
      Object* o = s.make<Object>(f.home ? f.home->proto() : nullptr);
      o->setNativeData(std::make_unique<SuperData>(f.home, f.thisValue));
      preload(Value::object(o));
    }
    if (flags & kPreloadRoot) {
      Object* base = fd->definingTarget;
      preload(Value::object(s.hooks && base && base->kind() == ObjectKind::Host ? s.hooks->root(base)
                                                                                : vm.levelObject(0)));
    }
    if (flags & kPreloadParent) {
      Object* base = fd->definingTarget;
      preload(s.hooks && base ? Value::object(s.hooks->parent(base)) : Value());
    }
    if (flags & kPreloadGlobal) preload(Value::object(s.global));
    if (!(flags & kPreloadArguments) && arguments) act->defineOwn(s.n.arguments, Value::object(arguments), kDontEnum);
    for (size_t i = 0; i < fd->params.size(); ++i) {
      Value v = i < args.size() ? args[i] : Value();
      const FunctionParam& p = fd->params[i];
      if (p.reg != 0) {
        if (p.reg < f.regCount) s.registers[f.regBase + p.reg] = v;
      } else {
        act->defineOwn(p.name, v);
      }
    }
  } else {
    act->defineOwn(s.n.arguments, Value::object(arguments), kDontEnum);
    for (size_t i = 0; i < fd->params.size(); ++i)
      act->defineOwn(fd->params[i].name, i < args.size() ? args[i] : Value());
  }
  return execute(s, f);
}

Value constructObject(VmState& s, Object* ctor, std::span<const Value> args, bool cleanCall) {
  Vm& vm = s.vm;
  Object* proto = vm.get(ctor, s.n.prototype).objectOrNull();
  Object* obj = s.make<Object>(proto ? proto : s.objectProto);
  FunctionData* fd = ctor->function();
  if (fd && !fd->native) obj->defineOwn(s.n.ctorHidden, Value::object(ctor), kDontEnum);
  if (fd && !fd->native && s.version < 6) obj->defineOwn(s.n.constructor, Value::object(ctor), kDontEnum);
  Value r = invokeFunction(s, ctor, Value::object(obj), args, proto, true, cleanCall);
  return r.isObject() ? r : Value::object(obj);
}

}  // namespace kov::avm1
