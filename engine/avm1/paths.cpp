// Target paths ("/a/b", "_level0.a", "../x", "_root.a.b") and variable names that carry them
// ("/a/b:v", "a.b.v").
#include <optional>

#include "avm1/interpreter.h"
#include "avm1/property_access.h"

namespace kov::avm1 {

namespace {

bool isRemovedClip(Object* o) { return o && o->kind() == ObjectKind::Host && !o->host(); }

std::optional<int32_t> levelNumber(std::u16string_view name) {
  static constexpr std::u16string_view kPrefix = u"_level";
  if (name.size() <= kPrefix.size() || name.size() > kPrefix.size() + 9) return std::nullopt;
  for (size_t i = 0; i < kPrefix.size(); ++i) {
    char16_t c = name[i];
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    if (c != kPrefix[i]) return std::nullopt;
  }
  int32_t n = 0;
  for (size_t i = kPrefix.size(); i < name.size(); ++i) {
    if (name[i] < u'0' || name[i] > u'9') return std::nullopt;
    n = n * 10 + (name[i] - u'0');
  }
  return n;
}

Object* parentOf(VmState& s, Object* o) {
  if (!o) return nullptr;
  if (s.hooks) return s.hooks->parent(o);
  return s.vm.get(o, s.n.parent).objectOrNull();
}

Object* rootOf(VmState& s, Object* o) {
  if (s.hooks && o && o->kind() == ObjectKind::Host) return s.hooks->root(o);
  return s.vm.levelObject(0);
}

// Names every scope knows without a lookup. True when `a` is one of them.
bool specialName(VmState& s, ActiveFrame* f, Object* base, Atom a, Value& out) {
  if (!s.atoms.maybeSpecial(a)) return false;
  const std::u16string& text = s.atoms.text(a);
  if (text.empty()) return false;
  if (a == s.n.thisName) {
    out = f ? f->thisValue : Value::object(base);
    return true;
  }
  if (text[0] != u'_') return false;
  if (a == s.n.global && s.version >= 6) {
    out = Value::object(s.global);
    return true;
  }
  if (a == s.n.root) {
    out = Value::object(rootOf(s, f ? f->target : base));
    return true;
  }
  if (auto n = levelNumber(text)) {
    out = Value::object(s.vm.levelObject(*n));
    if (!out.isObject()) out = Value();
    return true;
  }
  return false;
}

bool lookupScope(VmState& s, ActiveFrame* f, Object* base, Atom a, Value& out) {
  if (f) {
    for (Scope* sc = f->scope; sc; sc = sc->next)
      if (lookupProperty(s.vm, sc->object, a, Value::object(sc->object), out, nullptr)) return true;
  } else if (base && lookupProperty(s.vm, base, a, Value::object(base), out, nullptr)) {
    return true;
  }
  return lookupProperty(s.vm, s.global, a, Value::object(s.global), out, nullptr);
}

// Where a variable without a path lives: the innermost scope object that has it, else the
// clip at the bottom of the chain.
Object* variableHolder(VmState& s, ActiveFrame* f, Object* base, Atom a) {
  if (!f) return base;
  Object* bottom = base;
  for (Scope* sc = f->scope; sc; sc = sc->next) {
    if (s.vm.has(sc->object, a)) return sc->object;
    bottom = sc->object;
  }
  return bottom;
}

struct SplitPath {
  std::u16string_view target;
  std::u16string_view variable;
  bool hasVariable;
};

SplitPath splitVariablePath(std::u16string_view text) {
  size_t colon = text.rfind(u':');
  if (colon != std::u16string_view::npos) return {text.substr(0, colon), text.substr(colon + 1), true};
  size_t dot = text.rfind(u'.');
  if (dot != std::u16string_view::npos && !(dot > 0 && text[dot - 1] == u'.') && dot + 1 < text.size())
    return {text.substr(0, dot), text.substr(dot + 1), true};
  return {text, {}, false};
}

}  // namespace

Object* resolvePath(VmState& s, ActiveFrame* f, Object* base, std::u16string_view path) {
  Object* cur = base;
  size_t i = 0;
  bool first = true;
  if (!path.empty() && path[0] == u'/') {
    cur = rootOf(s, base);
    i = 1;
    first = false;
  }
  while (i < path.size() && cur) {
    if (isRemovedClip(cur)) return nullptr;
    if (path[i] == u'/' || path[i] == u'.') {
      if (path.substr(i, 2) == u"..") {
        cur = parentOf(s, cur);
        i += 2;
        first = false;
        continue;
      }
      ++i;
      continue;
    }
    if (path.substr(i, 2) == u"..") {
      cur = parentOf(s, cur);
      i += 2;
      first = false;
      continue;
    }
    size_t j = i;
    while (j < path.size() && path[j] != u'/' && path[j] != u'.') ++j;
    std::u16string_view seg = path.substr(i, j - i);
    i = j;
    Atom a = s.atoms.intern(seg);
    Value v;
    if (a == s.n.parent) {
      cur = parentOf(s, cur);
    } else if (specialName(s, first ? f : nullptr, cur, a, v)) {
      cur = v.objectOrNull();
    } else if (first && f) {
      cur = lookupScope(s, f, cur, a, v) ? v.objectOrNull() : nullptr;
    } else if (first) {
      // A path from outside any script (the host's SetVariable and GetVariable) starts where
      // the base timeline's scripts look: the timeline, then the globals.
      v = s.vm.get(cur, a);
      cur = v.isUndefined() ? s.vm.get(s.vm.global(), a).objectOrNull() : v.objectOrNull();
    } else {
      cur = s.vm.get(cur, a).objectOrNull();
    }
    first = false;
  }
  if (isRemovedClip(cur)) return nullptr;
  return cur;
}

Value getVariableByName(VmState& s, ActiveFrame* f, Object* base, String* name) {
  Atom a = s.atomOf(name);
  Value out;
  if (s.atoms.pathLike(a)) {
    SplitPath sp = splitVariablePath(name->text());
    if (!sp.hasVariable) {
      Object* o = resolvePath(s, f, base, sp.target);
      return o ? Value::object(o) : Value();
    }
    Object* o = sp.target.empty() ? base : resolvePath(s, f, base, sp.target);
    if (!o) return Value();
    return s.vm.get(o, s.atoms.intern(sp.variable));
  }
  if (specialName(s, f, base, a, out)) return out;
  if (a == s.n.parent && s.hooks) {
    Object* p = s.hooks->parent(f ? f->target : base);
    return Value::object(p).isObject() ? Value::object(p) : Value();
  }
  if (lookupScope(s, f, base, a, out)) return out;
  return Value();
}

void setVariableByName(VmState& s, ActiveFrame* f, Object* base, String* name, const Value& v) {
  Atom a = s.atomOf(name);
  if (s.atoms.pathLike(a)) {
    SplitPath sp = splitVariablePath(name->text());
    if (!sp.hasVariable) return;
    Object* o = sp.target.empty() ? base : resolvePath(s, f, base, sp.target);
    if (o) s.vm.set(o, s.atoms.intern(sp.variable), v);
    return;
  }
  Object* holder = variableHolder(s, f, base, a);
  if (holder) s.vm.set(holder, a, v);
}

}  // namespace kov::avm1
