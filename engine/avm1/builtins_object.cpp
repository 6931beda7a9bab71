// Object and Function.
#include <unordered_set>

#include "avm1/builtins.h"
#include "avm1/builtins_util.h"
#include "avm1/clamped_integer.h"
#include "avm1/function.h"
#include "avm1/vm_state.h"

namespace kov::avm1 {

namespace {

Value objectConstruct(NativeCall& c) {
  if (c.argc > 0 && c.argv[0].isObject()) return c.argv[0];
  if (c.argc > 0 && !c.argv[0].isNullish()) return Value::object(c.vm.toObject(c.argv[0]));
  if (c.constructing) return c.thisValue;
  return Value::object(c.vm.newObject());
}

Value objectToString(NativeCall& c) {
  Object* o = c.thisObject();
  if (o && o->isFunction()) return c.vm.str(std::string_view("[type Function]"));
  return c.vm.str(std::string_view("[object Object]"));
}

Value objectValueOf(NativeCall& c) {
  Object* o = c.thisObject();
  if (o && o->kind() == ObjectKind::Boxed) return o->primitive();
  return c.thisValue;
}

Value objectHasOwnProperty(NativeCall& c) {
  Object* o = c.thisObject();
  if (!o || c.argc < 1) return Value::boolean(false);
  Atom a = c.vm.toAtom(c.argv[0]);
  if (o->isArray()) {
    int64_t idx = c.vm.state().atoms.arrayIndex(a);
    if (idx >= 0 && idx < int64_t(o->elements().size())) return Value::boolean(true);
  }
  const Property* p = o->findOwn(a);
  return Value::boolean(p && c.vm.state().visible(*p));
}

Value objectIsPropertyEnumerable(NativeCall& c) {
  Object* o = c.thisObject();
  if (!o || c.argc < 1) return Value::boolean(false);
  Atom a = c.vm.toAtom(c.argv[0]);
  if (o->isArray()) {
    int64_t idx = c.vm.state().atoms.arrayIndex(a);
    if (idx >= 0 && idx < int64_t(o->elements().size())) return Value::boolean(true);
  }
  const Property* p = o->findOwn(a);
  return Value::boolean(p && c.vm.state().visible(*p) && !(p->flags & kDontEnum));
}

Value objectIsPrototypeOf(NativeCall& c) {
  Object* self = c.thisObject();
  Object* o = c.arg(0).objectOrNull();
  int guard = 0;
  for (Object* p = o ? o->proto() : nullptr; p && guard < 256; p = p->proto(), ++guard)
    if (p == self) return Value::boolean(true);
  return Value::boolean(false);
}

bool isFunctionValue(const Value& v) { return v.isObject() && v.asObject()->isFunction(); }

Value objectAddProperty(NativeCall& c) {
  Object* o = c.thisObject();
  if (!o || c.argc < 2) return Value::boolean(false);
  std::u16string name = c.vm.toText(c.argv[0]);
  Value getter = c.arg(1), setter = c.arg(2);
  if (name.empty() || !isFunctionValue(getter)) return Value::boolean(false);
  if (!setter.isNullish() && !isFunctionValue(setter)) return Value::boolean(false);
  Atom a = c.vm.intern(name);
  uint16_t flags = 0;
  if (const Property* p = o->findOwn(a)) flags = p->flags;
  o->defineAccessor(a, getter, isFunctionValue(setter) ? setter : Value(), flags);
  return Value::boolean(true);
}

Value objectWatch(NativeCall& c) {
  Object* o = c.thisObject();
  if (!o || c.argc < 2 || !isFunctionValue(c.argv[1])) return Value::boolean(false);
  Atom a = c.vm.toAtom(c.argv[0]);
  for (auto& w : o->watches())
    if (w.key == a) {
      w.callback = c.argv[1];
      w.userData = c.arg(2);
      return Value::boolean(true);
    }
  o->watches().push_back({a, c.argv[1], c.arg(2)});
  return Value::boolean(true);
}

Value objectUnwatch(NativeCall& c) {
  Object* o = c.thisObject();
  if (!o || c.argc < 1) return Value::boolean(false);
  Atom a = c.vm.toAtom(c.argv[0]);
  auto& ws = o->watches();
  for (size_t i = 0; i < ws.size(); ++i)
    if (ws[i].key == a) {
      ws.erase(ws.begin() + std::ptrdiff_t(i));
      return Value::boolean(true);
    }
  return Value::boolean(false);
}

Value objectRegisterClass(NativeCall& c) {
  if (c.argc < 2) return Value::boolean(false);
  std::u16string name = c.vm.toText(c.argv[0]);
  Object* ctor = c.argv[1].objectOrNull();
  auto& reg = c.vm.state().registeredClasses;
  if (!ctor || !ctor->isFunction()) {
    reg.erase(name);
    return Value::boolean(c.argv[1].isNull());
  }
  reg[name] = ctor;
  return Value::boolean(true);
}

Value functionConstruct(NativeCall& c) {
  if (c.argc > 0 && c.argv[0].isObject()) return c.argv[0];
  return Value::object(c.vm.newObject());
}

Value functionCall(NativeCall& c) {
  std::span<const Value> rest;
  if (c.argc > 1) rest = std::span<const Value>(c.argv + 1, c.argc - 1);
  return c.vm.call(c.thisValue, c.arg(0), rest);
}

Value functionApply(NativeCall& c) {
  std::vector<Value> args;
  if (Object* a = c.arg(1).objectOrNull()) {
    if (a->isArray()) {
      args = a->elements();
    } else {
      double n = c.vm.toNumber(c.vm.get(a, c.vm.state().n.length));
      for (int64_t i = 0; i < clampedInteger<int64_t>(n) && i < 65536; ++i)
        args.push_back(c.vm.get(a, c.vm.intern(std::to_string(i))));
    }
  }
  return c.vm.call(c.thisValue, c.arg(0), args);
}

Value functionToString(NativeCall& c) { return c.vm.str(std::string_view("[type Function]")); }

const NativeMethod kObjectMethods[] = {
    {"toString", objectToString},
    {"toLocaleString", objectToString},
    {"valueOf", objectValueOf},
    {"hasOwnProperty", objectHasOwnProperty},
    {"isPropertyEnumerable", objectIsPropertyEnumerable},
    {"isPrototypeOf", objectIsPrototypeOf},
    {"addProperty", objectAddProperty},
    {"watch", objectWatch},
    {"unwatch", objectUnwatch},
};

const NativeMethod kObjectStatics[] = {
    {"registerClass", objectRegisterClass},
};

const NativeMethod kFunctionMethods[] = {
    {"call", functionCall},
    {"apply", functionApply},
    {"toString", functionToString},
};

}  // namespace

void installObjectBuiltins(Vm& vm) {
  VmState& s = vm.state();
  Object* objectCtor = vm.newFunction(objectConstruct, "Object");
  objectCtor->defineOwn(s.n.prototype, Value::object(s.objectProto), kDontEnum | kDontDelete);
  s.objectProto->defineOwn(s.n.constructor, Value::object(objectCtor), kDontEnum);
  vm.defineMethods(s.objectProto, kObjectMethods);
  vm.defineMethods(objectCtor, kObjectStatics);
  s.global->defineOwn(vm.intern("Object"), Value::object(objectCtor), kDontEnum);

  Object* functionCtor = vm.newFunction(functionConstruct, "Function");
  functionCtor->defineOwn(s.n.prototype, Value::object(s.functionProto), kDontEnum | kDontDelete);
  s.functionProto->defineOwn(s.n.constructor, Value::object(functionCtor), kDontEnum);
  vm.defineMethods(s.functionProto, kFunctionMethods);
  s.global->defineOwn(vm.intern("Function"), Value::object(functionCtor), kDontEnum);
}

}  // namespace kov::avm1
