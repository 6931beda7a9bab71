#include "codegen.h"

#include <functional>
#include <map>
#include <set>

#include "assembler.h"

namespace kovas {
namespace {

constexpr int kMaxRegisters = 255;

// What a function body does, found before its code is generated.
struct Usage {
  std::set<std::string> declared;  // parameters, vars, function declarations, for-in vars
  std::set<std::string> captured;  // names used inside nested functions
  bool dynamicScope = false;       // eval or with, here or in a nested function
  bool usesThis = false, usesArguments = false, usesSuper = false, usesRoot = false, usesParent = false,
       usesGlobal = false;
};

void analyse(const Node* n, bool nested, Usage& u);

void analyseFunctionBody(const FunctionDef& fn, Usage& u) {
  for (const std::string& p : fn.params) u.captured.insert(p);
  for (const auto& s : fn.body) analyse(s.get(), true, u);
}

void analyse(const Node* n, bool nested, Usage& u) {
  if (!n) return;
  switch (n->kind) {
    case NodeKind::Identifier:
      if (nested) {
        u.captured.insert(n->str);
      } else {
        if (n->str == "arguments") u.usesArguments = true;
        if (n->str == "_root") u.usesRoot = true;
        if (n->str == "_parent") u.usesParent = true;
        if (n->str == "_global") u.usesGlobal = true;
      }
      break;
    case NodeKind::This:
      if (!nested) u.usesThis = true;
      break;
    case NodeKind::Super:
      if (!nested) u.usesSuper = u.usesThis = true;
      break;
    case NodeKind::Call:
      if (n->kids[0]->kind == NodeKind::Identifier && n->kids[0]->str == "eval") u.dynamicScope = true;
      break;
    case NodeKind::With: u.dynamicScope = true; break;
    case NodeKind::Var:
      if (!nested)
        for (const auto& name : n->names) u.declared.insert(name);
      break;
    case NodeKind::ForIn:
      if (!nested && n->flag) u.declared.insert(n->str);
      if (nested) u.captured.insert(n->str);
      break;
    case NodeKind::FunctionDecl:
    case NodeKind::FunctionExpr:
      if (n->kind == NodeKind::FunctionDecl && !nested) u.declared.insert(n->fn->name);
      if (nested && !n->fn->name.empty()) u.captured.insert(n->fn->name);
      analyseFunctionBody(*n->fn, u);
      return;
    default: break;
  }
  for (const auto& k : n->kids) analyse(k.get(), nested, u);
}

struct JumpContext {
  enum class Kind { Loop, ForIn, Switch, Block };
  Kind kind;
  std::string name;
  int breakLabel = -1, continueLabel = -1;
};

struct FunctionContext {
  bool df2 = false;
  bool topLevel = false;
  std::map<std::string, int> registers;
  std::set<std::string> declared;
  int nextRegister = 1;
  int thisReg = 0, argumentsReg = 0, superReg = 0, rootReg = 0, parentReg = 0, globalReg = 0;
  const ClassDef* cls = nullptr;  // class of a method: unqualified member names resolve in it
  bool isStatic = false;
  std::vector<JumpContext> jumps;
  std::vector<int> scratchFree;  // top level and DefineFunction: the four global registers
  std::vector<std::string> aliases;  // imported full class names
  std::string package;
  std::string selfName;  // a named function expression's own name: arguments.callee
};

class Generator {
 public:
  Generator(const Program& program, int version) : program_(program), version_(version) {
    for (const auto& c : program.classes) classes_[c->name] = c.get();
  }

  GeneratedCode run() {
    GeneratedCode out;
    for (const ClassDef* c : classOrder()) {
      Assembler as;
      as_ = &as;
      FunctionContext ctx;
      ctx.topLevel = true;
      ctx.scratchFree = {0, 3};
      ctx.aliases = c->imports;
      ctx.aliases.push_back(c->name);
      ctx.package = packageOf(c->name);
      // Initial values of fields see the class's statics unqualified.
      ctx.cls = c;
      ctx.isStatic = true;
      fn_ = &ctx;
      classInit(*c);
      out.classInits.push_back({c->name, assemble(as, c->pos)});
    }
    for (const Frame& f : program_.frames) {
      if (f.statements.empty()) {
        out.frameActions.emplace_back();
        continue;
      }
      Assembler as;
      as_ = &as;
      FunctionContext ctx;
      ctx.topLevel = true;
      ctx.scratchFree = {0, 1, 2, 3};
      ctx.aliases = program_.imports;
      fn_ = &ctx;
      body(f.statements);
      out.frameActions.push_back(assemble(as, f.statements.front()->pos));
    }
    return out;
  }

 private:
  // ---------------------------------------------------------------- helpers
  std::vector<uint8_t> assemble(const Assembler& as, const SourcePos& pos) {
    try {
      return as.assemble(true);
    } catch (const AssemblyError& e) {
      throw CompileError(pos, e.message);
    }
  }

  static std::string packageOf(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? "" : name.substr(0, dot);
  }

  std::vector<const ClassDef*> classOrder() {
    std::vector<const ClassDef*> order;
    std::set<std::string> done, visiting;
    std::function<void(const ClassDef*)> visit = [&](const ClassDef* c) {
      if (done.count(c->name)) return;
      if (visiting.count(c->name)) throw CompileError(c->pos, "class " + c->name + " inherits from itself");
      visiting.insert(c->name);
      std::vector<std::string> deps = c->interfaces;
      if (!c->superName.empty()) deps.push_back(c->superName);
      for (const auto& d : deps) {
        const ClassDef* dc = findClass(resolveClassName(d, c->imports, packageOf(c->name)));
        if (dc) visit(dc);
      }
      visiting.erase(c->name);
      done.insert(c->name);
      order.push_back(c);
    };
    std::set<std::string> seen;
    for (const auto& c : program_.classes) {
      if (!seen.insert(c->name).second) throw CompileError(c->pos, "class " + c->name + " is defined twice");
    }
    for (const auto& c : program_.classes) visit(c.get());
    return order;
  }

  const ClassDef* findClass(const std::string& name) const {
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : it->second;
  }

  // A short class name to its full name through imports, the package, or known classes.
  std::string resolveClassName(const std::string& name, const std::vector<std::string>& imports,
                               const std::string& package) const {
    if (name.find('.') != std::string::npos) return name;
    for (const auto& imp : imports) {
      if (imp.size() > 2 && imp.compare(imp.size() - 2, 2, ".*") == 0) {
        std::string full = imp.substr(0, imp.size() - 1) + name;
        if (findClass(full)) return full;
      } else if (imp == name || (imp.size() > name.size() && imp.compare(imp.size() - name.size(), name.size(), name) == 0 &&
                                 imp[imp.size() - name.size() - 1] == '.')) {
        return imp;
      }
    }
    if (!package.empty() && findClass(package + "." + name)) return package + "." + name;
    return name;
  }

  // Full dotted name for an identifier that names a class, or empty.
  std::string classAlias(const std::string& name) const {
    std::string full = resolveClassName(name, fn_->aliases, fn_->package);
    return full != name ? full : "";
  }

  const ClassMember* findMember(const ClassDef* cls, const std::string& name, const ClassDef** where = nullptr) const {
    std::set<const ClassDef*> seen;
    while (cls && seen.insert(cls).second) {
      for (const auto& m : cls->members) {
        if (m.name == name) {
          if (where) *where = cls;
          return &m;
        }
      }
      if (cls->superName.empty()) break;
      std::string super = resolveClassName(cls->superName, cls->imports, packageOf(cls->name));
      const ClassDef* next = findClass(super);
      if (!next && super == "MovieClip" && movieClipMembers().count(name)) {
        static const ClassMember inherited;
        if (where) *where = cls;
        return &inherited;
      }
      cls = next;
    }
    return nullptr;
  }

  // Instance members of the built-in MovieClip class, for classes that extend it.
  static const std::set<std::string>& movieClipMembers() {
    static const std::set<std::string> names = {
        "_x", "_y", "_xscale", "_yscale", "_width", "_height", "_rotation", "_alpha", "_visible", "_name",
        "_target", "_currentframe", "_totalframes", "_framesloaded", "_droptarget", "_url", "_xmouse",
        "_ymouse", "_quality", "_focusrect", "_soundbuftime", "_lockroot", "enabled", "useHandCursor",
        "hitArea", "tabEnabled", "tabIndex", "tabChildren", "focusEnabled", "trackAsMenu", "menu", "filters",
        "blendMode", "cacheAsBitmap", "scale9Grid", "transform", "gotoAndPlay", "gotoAndStop", "play", "stop",
        "nextFrame", "prevFrame", "attachMovie", "createEmptyMovieClip", "createTextField",
        "duplicateMovieClip", "removeMovieClip", "getDepth", "getNextHighestDepth", "getInstanceAtDepth",
        "swapDepths", "getBounds", "getRect", "getBytesLoaded", "getBytesTotal", "globalToLocal",
        "localToGlobal", "hitTest", "loadMovie", "loadVariables", "unloadMovie", "setMask", "startDrag",
        "stopDrag", "getURL", "lineStyle", "lineGradientStyle", "beginFill", "beginGradientFill",
        "beginBitmapFill", "endFill", "moveTo", "lineTo", "curveTo", "clear", "attachBitmap", "getSWFVersion",
        "getTextSnapshot", "onEnterFrame", "onPress", "onRelease", "onReleaseOutside", "onRollOver",
        "onRollOut", "onDragOver", "onDragOut", "onLoad", "onUnload", "onData", "onMouseDown", "onMouseUp",
        "onMouseMove", "onKeyDown", "onKeyUp", "onSetFocus", "onKillFocus"};
    return names;
  }

  // An unqualified name that means a member of the current class (see resolveImplicitMember).
  bool isImplicitMember(const std::string& name) const {
    if (!fn_->cls || isLocal(name)) return false;
    const ClassMember* m = findMember(fn_->cls, name);
    return m && (m->isStatic || !fn_->isStatic);
  }

  bool isLocal(const std::string& name) const { return fn_->declared.count(name) || fn_->registers.count(name); }

  int registerOf(const std::string& name) const {
    auto it = fn_->registers.find(name);
    return it == fn_->registers.end() ? 0 : it->second;
  }

  // Temporary registers: DefineFunction2 grows its own, released ones are reused; elsewhere the
  // four global registers.
  int acquireScratch(const SourcePos& pos) {
    if (fn_->scratchFree.empty() && fn_->df2) {
      if (fn_->nextRegister >= kMaxRegisters) throw CompileError(pos, "function needs too many registers");
      return fn_->nextRegister++;
    }
    if (fn_->scratchFree.empty()) throw CompileError(pos, "expression too complex: split it into statements");
    int r = fn_->scratchFree.back();
    fn_->scratchFree.pop_back();
    return r;
  }
  void releaseScratch(int r) { fn_->scratchFree.push_back(r); }

  void pushUndefined() { as_->push(PushItem::undefined()); }

  // Pushes a dotted path: the first part as a variable, the rest as members.
  void pushPath(const std::string& path, const SourcePos& pos) {
    size_t start = 0;
    bool first = true;
    while (true) {
      size_t dot = path.find('.', start);
      std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      if (first) {
        Node id(NodeKind::Identifier, pos);
        id.str = part;
        variableRead(id, false);
        first = false;
      } else {
        as_->pushString(part);
        as_->emit(op::GetMember);
      }
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
  }

  // Splits "a.b.C" into the object path "a.b" and the name "C".
  static std::pair<std::string, std::string> splitPath(const std::string& path) {
    size_t dot = path.rfind('.');
    return {path.substr(0, dot), path.substr(dot + 1)};
  }

  // ---------------------------------------------------------------- statements
  void body(const std::vector<NodePtr>& statements) {
    for (const auto& s : statements)
      if (s->kind == NodeKind::FunctionDecl) functionDeclaration(*s);
    for (const auto& s : statements)
      if (s->kind != NodeKind::FunctionDecl) statement(*s);
  }

  void functionDeclaration(const Node& n) {
    const std::string& name = n.fn->name;
    if (int r = registerOf(name)) {
      function(*n.fn, "");
      as_->storeRegister(r);
      as_->emit(op::Pop);
    } else {
      function(*n.fn, name);
    }
  }

  void statement(const Node& n) {
    switch (n.kind) {
      case NodeKind::Empty: break;
      case NodeKind::Block:
        for (const auto& k : n.kids) statement(*k);
        break;
      case NodeKind::ExprStmt: expr(*n.kids[0], false); break;
      case NodeKind::Var: varStatement(n); break;
      case NodeKind::FunctionDecl: functionDeclaration(n); break;
      case NodeKind::Return: returnStatement(n); break;
      case NodeKind::If: ifStatement(n); break;
      case NodeKind::While: whileStatement(n, ""); break;
      case NodeKind::DoWhile: doWhileStatement(n, ""); break;
      case NodeKind::For: forStatement(n, ""); break;
      case NodeKind::ForIn: forInStatement(n, ""); break;
      case NodeKind::Switch: switchStatement(n, ""); break;
      case NodeKind::Labeled: labeled(n); break;
      case NodeKind::Break:
      case NodeKind::Continue: breakContinue(n); break;
      case NodeKind::Throw:
        expr(*n.kids[0], true);
        as_->emit(op::Throw);
        break;
      case NodeKind::Try: tryStatement(n); break;
      case NodeKind::TellTarget:
        expr(*n.kids[0], true);
        as_->emit(op::SetTarget2);
        statement(*n.kids[1]);
        as_->pushString("");
        as_->emit(op::SetTarget2);
        break;
      case NodeKind::With: {
        expr(*n.kids[0], true);
        int end = as_->newLabel();
        as_->with(end);
        statement(*n.kids[1]);
        as_->bind(end);
        break;
      }
      default: throw CompileError(n.pos, "unexpected statement");
    }
  }

  void varStatement(const Node& n) {
    for (size_t k = 0; k < n.names.size(); ++k) {
      const std::string& name = n.names[k];
      const Node* init = n.kids[k].get();
      if (int r = registerOf(name)) {
        if (!init) continue;
        expr(*init, true);
        as_->storeRegister(r);
        as_->emit(op::Pop);
      } else {
        as_->pushString(name);
        if (init) {
          expr(*init, true);
          as_->emit(op::DefineLocal);
        } else {
          as_->emit(op::DefineLocal2);
        }
      }
    }
  }

  void drainEnumeration() {
    int again = as_->newLabel();
    as_->bind(again);
    as_->push(PushItem::null());
    as_->emit(op::Equals2);
    as_->emit(op::Not);
    as_->jump(op::If, again);
  }

  void returnStatement(const Node& n) {
    if (fn_->topLevel) throw CompileError(n.pos, "return outside a function");
    for (auto it = fn_->jumps.rbegin(); it != fn_->jumps.rend(); ++it)
      if (it->kind == JumpContext::Kind::ForIn) drainEnumeration();
    if (n.kids.empty())
      pushUndefined();
    else
      expr(*n.kids[0], true);
    as_->emit(op::Return);
  }

  // Leaves a jump to `label` when the condition is false.
  void branchIfFalse(const Node& cond, int label) {
    if (cond.kind == NodeKind::Unary && cond.str == "!") {
      expr(*cond.kids[0], true);
    } else {
      expr(cond, true);
      as_->emit(op::Not);
    }
    as_->jump(op::If, label);
  }

  void ifStatement(const Node& n) {
    int elseLabel = as_->newLabel();
    branchIfFalse(*n.kids[0], elseLabel);
    statement(*n.kids[1]);
    if (n.kids[2]) {
      int end = as_->newLabel();
      as_->jump(op::Jump, end);
      as_->bind(elseLabel);
      statement(*n.kids[2]);
      as_->bind(end);
    } else {
      as_->bind(elseLabel);
    }
  }

  void loopBody(const Node& stmt, JumpContext ctx) {
    fn_->jumps.push_back(ctx);
    statement(stmt);
    fn_->jumps.pop_back();
  }

  void whileStatement(const Node& n, const std::string& label) {
    int top = as_->newLabel(), end = as_->newLabel();
    as_->bind(top);
    branchIfFalse(*n.kids[0], end);
    loopBody(*n.kids[1], {JumpContext::Kind::Loop, label, end, top});
    as_->jump(op::Jump, top);
    as_->bind(end);
  }

  void doWhileStatement(const Node& n, const std::string& label) {
    int top = as_->newLabel(), cont = as_->newLabel(), end = as_->newLabel();
    as_->bind(top);
    loopBody(*n.kids[0], {JumpContext::Kind::Loop, label, end, cont});
    as_->bind(cont);
    expr(*n.kids[1], true);
    as_->jump(op::If, top);
    as_->bind(end);
  }

  void forStatement(const Node& n, const std::string& label) {
    if (n.kids[0]) statement(*n.kids[0]);
    int top = as_->newLabel(), cont = as_->newLabel(), end = as_->newLabel();
    as_->bind(top);
    if (n.kids[1]) branchIfFalse(*n.kids[1], end);
    loopBody(*n.kids[3], {JumpContext::Kind::Loop, label, end, cont});
    as_->bind(cont);
    if (n.kids[2]) expr(*n.kids[2], false);
    as_->jump(op::Jump, top);
    as_->bind(end);
  }

  // Enumerate2 leaves null under the names; each pass takes one name until the null.
  void forInStatement(const Node& n, const std::string& label) {
    expr(*n.kids[0], true);
    as_->emit(op::Enumerate2);
    int top = as_->newLabel(), done = as_->newLabel(), end = as_->newLabel();
    as_->bind(top);
    as_->emit(op::PushDuplicate);
    as_->push(PushItem::null());
    as_->emit(op::Equals2);
    as_->jump(op::If, done);
    if (n.kids.size() > 2) {
      const Node& target = *n.kids[2];
      Target t = makeTarget(target);
      storeTop(t, false);
      releaseTarget(t);
    } else if (int r = registerOf(n.str)) {
      as_->storeRegister(r);
      as_->emit(op::Pop);
    } else {
      as_->pushString(n.str);
      as_->emit(op::StackSwap);
      as_->emit(n.flag && !fn_->topLevel ? op::DefineLocal : op::SetVariable);
    }
    loopBody(*n.kids[1], {JumpContext::Kind::ForIn, label, end, top});
    as_->jump(op::Jump, top);
    as_->bind(done);
    as_->emit(op::Pop);
    as_->bind(end);
  }

  void switchStatement(const Node& n, const std::string& label) {
    expr(*n.kids[0], true);
    std::vector<int> stubs, bodies;
    int end = as_->newLabel();
    int defaultBody = -1;
    for (size_t k = 1; k < n.kids.size(); ++k) {
      const Node& c = *n.kids[k];
      bodies.push_back(as_->newLabel());
      stubs.push_back(as_->newLabel());
      if (!c.kids[0]) {
        defaultBody = bodies.back();
        continue;
      }
      as_->emit(op::PushDuplicate);
      expr(*c.kids[0], true);
      as_->emit(op::StrictEquals);
      as_->jump(op::If, stubs.back());
    }
    as_->emit(op::Pop);
    as_->jump(op::Jump, defaultBody >= 0 ? defaultBody : end);
    for (size_t k = 0; k < stubs.size(); ++k) {
      if (!n.kids[k + 1]->kids[0]) continue;
      as_->bind(stubs[k]);
      as_->emit(op::Pop);
      as_->jump(op::Jump, bodies[k]);
    }
    fn_->jumps.push_back({JumpContext::Kind::Switch, label, end, -1});
    for (size_t k = 1; k < n.kids.size(); ++k) {
      as_->bind(bodies[k - 1]);
      const Node& c = *n.kids[k];
      for (size_t s = 1; s < c.kids.size(); ++s) statement(*c.kids[s]);
    }
    fn_->jumps.pop_back();
    as_->bind(end);
  }

  void labeled(const Node& n) {
    const Node& s = *n.kids[0];
    switch (s.kind) {
      case NodeKind::While: return whileStatement(s, n.str);
      case NodeKind::DoWhile: return doWhileStatement(s, n.str);
      case NodeKind::For: return forStatement(s, n.str);
      case NodeKind::ForIn: return forInStatement(s, n.str);
      case NodeKind::Switch: return switchStatement(s, n.str);
      default: {
        int end = as_->newLabel();
        fn_->jumps.push_back({JumpContext::Kind::Block, n.str, end, -1});
        statement(s);
        fn_->jumps.pop_back();
        as_->bind(end);
      }
    }
  }

  void breakContinue(const Node& n) {
    bool isBreak = n.kind == NodeKind::Break;
    auto& jumps = fn_->jumps;
    int target = -1;
    for (int k = int(jumps.size()) - 1; k >= 0; --k) {
      const JumpContext& c = jumps[k];
      if (!n.str.empty()) {
        if (c.name != n.str) continue;
        if (!isBreak && c.continueLabel < 0)
          throw CompileError(n.pos, "continue " + n.str + " does not name a loop");
        target = k;
        break;
      }
      if (c.kind == JumpContext::Kind::Block) continue;
      if (!isBreak && c.kind == JumpContext::Kind::Switch) continue;
      target = k;
      break;
    }
    if (target < 0) {
      if (!n.str.empty()) throw CompileError(n.pos, "unknown label '" + n.str + "'");
      throw CompileError(n.pos, isBreak ? "break outside a loop or switch" : "continue outside a loop");
    }
    for (int k = int(jumps.size()) - 1; k > target || (isBreak && k == target); --k)
      if (jumps[k].kind == JumpContext::Kind::ForIn) drainEnumeration();
    as_->jump(op::Jump, isBreak ? jumps[target].breakLabel : jumps[target].continueLabel);
  }

  void tryStatement(const Node& n) {
    if (version_ < 7) throw CompileError(n.pos, "try needs SWF version 7 or later");
    int tryEnd = as_->newLabel(), catchEnd = as_->newLabel(), finallyEnd = as_->newLabel();
    bool hasCatch = n.kids[1] != nullptr, hasFinally = n.kids[2] != nullptr;
    int catchRegister = hasCatch && registerOf(n.str) ? registerOf(n.str) : -1;
    as_->tryBlock(hasCatch, hasFinally, n.str, catchRegister, tryEnd, catchEnd, finallyEnd);
    statement(*n.kids[0]);
    if (hasCatch) as_->jump(op::Jump, catchEnd);
    as_->bind(tryEnd);
    if (hasCatch) statement(*n.kids[1]);
    as_->bind(catchEnd);
    if (hasFinally) statement(*n.kids[2]);
    as_->bind(finallyEnd);
  }

  // ---------------------------------------------------------------- functions
  // Defines the function; with a name it is also stored under that name in the current scope,
  // otherwise the function object is left on the stack.
  void function(const FunctionDef& def, const std::string& name, const std::string& selfName = "") {
    Usage u;
    for (const auto& s : def.body) analyse(s.get(), false, u);
    bool selfReferenced = !selfName.empty() && mentions(def, selfName);
    if (selfReferenced) u.usesArguments = true;
    bool implicitSuper = def.isConstructor && def.owner && !def.owner->superName.empty() && !callsSuper(def.body);
    if (implicitSuper) u.usesSuper = u.usesThis = true;
    FunctionContext ctx;
    ctx.cls = def.owner;
    ctx.isStatic = def.isStatic;
    ctx.aliases = fn_->aliases;
    ctx.package = fn_->package;
    if (def.owner) {
      ctx.aliases = def.owner->imports;
      ctx.package = packageOf(def.owner->name);
      ctx.aliases.push_back(def.owner->name);
      if (!def.isStatic) u.usesThis = true;
    }
    FunctionHeader h;
    h.name = name;
    h.version2 = version_ >= 7;
    ctx.df2 = h.version2;
    ctx.declared = u.declared;
    for (const auto& p : def.params) ctx.declared.insert(p);
    if (selfReferenced && !ctx.declared.count(selfName)) ctx.selfName = selfName;
    if (ctx.df2) {
      bool dynamic = u.dynamicScope;
      auto preloadReg = [&](bool used, uint16_t preloadFlag, uint16_t suppressFlag, int& reg) {
        if (used) {
          h.flags |= preloadFlag;
          reg = ctx.nextRegister++;
        } else if (suppressFlag && !dynamic) {
          h.flags |= suppressFlag;
        }
      };
      preloadReg(u.usesThis, preload::This, preload::SuppressThis, ctx.thisReg);
      preloadReg(u.usesArguments, preload::Arguments, preload::SuppressArguments, ctx.argumentsReg);
      preloadReg(u.usesSuper, preload::Super, preload::SuppressSuper, ctx.superReg);
      preloadReg(u.usesRoot, preload::Root, 0, ctx.rootReg);
      preloadReg(u.usesParent, preload::Parent, 0, ctx.parentReg);
      preloadReg(u.usesGlobal, preload::Global, 0, ctx.globalReg);
      auto canUseRegister = [&](const std::string& v) {
        return !dynamic && !u.captured.count(v) && ctx.nextRegister < kMaxRegisters && !ctx.registers.count(v) &&
               v != "arguments" && v != "this";
      };
      for (const auto& p : def.params) {
        int reg = 0;
        if (canUseRegister(p)) {
          reg = ctx.nextRegister++;
          ctx.registers[p] = reg;
        }
        h.params.push_back({uint8_t(reg), p});
      }
      for (const auto& v : u.declared) {
        if (canUseRegister(v)) ctx.registers[v] = ctx.nextRegister++;
      }
    } else {
      for (const auto& p : def.params) h.params.push_back({0, p});
      ctx.scratchFree = {0, 1, 2, 3};
    }

    FunctionContext* outer = fn_;
    int end = as_->newLabel();
    size_t header = as_->defineFunction(h, end);
    fn_ = &ctx;
    if (implicitSuper) {
      Node call(NodeKind::Call, def.pos);
      call.kids.push_back(std::make_unique<Node>(NodeKind::Super, def.pos));
      expr(call, false);
    }
    body(def.body);
    fn_ = outer;
    if (ctx.df2) as_->functionHeader(header).registerCount = uint8_t(std::min(ctx.nextRegister, kMaxRegisters));
    as_->bind(end);
  }

  // Whether the body uses `name` directly (not inside nested functions).
  static bool mentions(const FunctionDef& def, const std::string& name) {
    std::function<bool(const Node*)> find = [&](const Node* n) -> bool {
      if (!n || n->kind == NodeKind::FunctionExpr || n->kind == NodeKind::FunctionDecl) return false;
      if (n->kind == NodeKind::Identifier && n->str == name) return true;
      for (const auto& k : n->kids)
        if (find(k.get())) return true;
      return false;
    };
    for (const auto& s : def.body)
      if (find(s.get())) return true;
    return false;
  }

  static bool callsSuper(const std::vector<NodePtr>& stmts) {
    std::function<bool(const Node*)> find = [&](const Node* n) -> bool {
      if (!n) return false;
      if (n->kind == NodeKind::FunctionExpr || n->kind == NodeKind::FunctionDecl) return false;
      if (n->kind == NodeKind::Call && n->kids[0]->kind == NodeKind::Super) return true;
      for (const auto& k : n->kids)
        if (find(k.get())) return true;
      return false;
    };
    for (const auto& s : stmts)
      if (find(s.get())) return true;
    return false;
  }

  // ---------------------------------------------------------------- classes
  void classInit(const ClassDef& c);

  // ---------------------------------------------------------------- expressions
  void expr(const Node& n, bool want);
  // `throughAliases` false reads the name itself, never the class an import makes of it: the
  // first part of a class's own dotted path (import a.b.a) must not resolve to that class again.
  void variableRead(const Node& n, bool throughAliases = true);
  // An assignable place whose object and key can be pushed again without re-evaluation.
  struct Target {
    enum class Kind { Register, Name, Member } kind = Kind::Name;
    int reg = 0;
    std::string name;
    std::function<void()> pushObject, pushKey;
    std::vector<int> scratch;
  };
  Target makeTarget(const Node& target);
  void readTarget(const Target& t);
  void storeTop(const Target& t, bool keep);  // stores the value on top of the stack
  void releaseTarget(const Target& t);
  // Stores what `value` pushes into t, leaving a copy when `want`.
  void storeValue(const Target& t, bool want, const std::function<void()>& value);
  void assign(const Node& n, bool want);
  void update(const Node& n, bool want);
  void call(const Node& n, bool want);
  bool intrinsic(const Node& n, bool want);
  void newExpr(const Node& n, bool want);
  std::string castTarget(const Node& callee, size_t argc) const;
  void pushArguments(const Node& n);
  bool resolveImplicitMember(const std::string& name, const SourcePos& pos);
  void pushSuper(const SourcePos& pos);
  void pushThis(const SourcePos& pos);

  const Program& program_;
  int version_;
  std::map<std::string, const ClassDef*> classes_;
  Assembler* as_ = nullptr;
  FunctionContext* fn_ = nullptr;
};

// ------------------------------------------------------------------ expressions

struct BinaryOp {
  const char* text;
  uint8_t code;
  bool negate;
};

const BinaryOp kBinaryOps[] = {
    {"+", op::Add2, false},          {"-", op::Subtract, false},      {"*", op::Multiply, false},
    {"/", op::Divide, false},        {"%", op::Modulo, false},        {"==", op::Equals2, false},
    {"!=", op::Equals2, true},       {"===", op::StrictEquals, false}, {"!==", op::StrictEquals, true},
    {"<", op::Less2, false},         {">", op::Greater, false},       {"<=", op::Greater, true},
    {">=", op::Less2, true},         {"&", op::BitAnd, false},        {"|", op::BitOr, false},
    {"^", op::BitXor, false},        {"<<", op::BitLShift, false},    {">>", op::BitRShift, false},
    {">>>", op::BitURShift, false},  {"instanceof", op::InstanceOf, false},
};

const BinaryOp* findBinary(const std::string& text) {
  for (const auto& b : kBinaryOps)
    if (text == b.text) return &b;
  return nullptr;
}

bool isLiteral(NodeKind k) {
  return k == NodeKind::Number || k == NodeKind::String || k == NodeKind::Bool || k == NodeKind::Null ||
         k == NodeKind::Undefined;
}

void Generator::pushThis(const SourcePos&) {
  if (fn_->thisReg) {
    as_->pushRegister(fn_->thisReg);
  } else {
    as_->pushString("this");
    as_->emit(op::GetVariable);
  }
}

void Generator::pushSuper(const SourcePos&) {
  if (fn_->superReg) {
    as_->pushRegister(fn_->superReg);
  } else {
    as_->pushString("super");
    as_->emit(op::GetVariable);
  }
}

// Pushes the object that holds an unqualified class member used in a method.
bool Generator::resolveImplicitMember(const std::string& name, const SourcePos& pos) {
  if (!fn_->cls || isLocal(name)) return false;
  const ClassDef* where = nullptr;
  const ClassMember* m = findMember(fn_->cls, name, &where);
  if (!m || (fn_->isStatic && !m->isStatic)) return false;
  if (m->isStatic)
    pushPath(where->name, pos);
  else
    pushThis(pos);
  return true;
}

void Generator::variableRead(const Node& n, bool throughAliases) {
  const std::string& name = n.str;
  if (int r = registerOf(name)) return as_->pushRegister(r);
  if (!isLocal(name)) {
    int special = name == "arguments" ? fn_->argumentsReg
                  : name == "_root"   ? fn_->rootReg
                  : name == "_parent" ? fn_->parentReg
                  : name == "_global" ? fn_->globalReg
                                      : 0;
    if (special) return as_->pushRegister(special);
    if (!fn_->selfName.empty() && name == fn_->selfName) {
      if (fn_->argumentsReg) {
        as_->pushRegister(fn_->argumentsReg);
      } else {
        as_->pushString("arguments");
        as_->emit(op::GetVariable);
      }
      as_->pushString("callee");
      as_->emit(op::GetMember);
      return;
    }
    if (name == "newline") return as_->pushString("\n");
    if (resolveImplicitMember(name, n.pos)) {
      as_->pushString(name);
      as_->emit(op::GetMember);
      return;
    }
    if (throughAliases) {
      std::string alias = classAlias(name);
      if (!alias.empty()) return pushPath(alias, n.pos);
    }
  }
  as_->pushString(name);
  as_->emit(op::GetVariable);
}

void Generator::expr(const Node& n, bool want) {
  if (isLiteral(n.kind) && !want) return;
  switch (n.kind) {
    case NodeKind::Number: as_->pushNumber(n.num); return;
    case NodeKind::String: as_->pushString(n.str); return;
    case NodeKind::Bool: as_->push(PushItem::boolean(n.flag)); return;
    case NodeKind::Null: as_->push(PushItem::null()); return;
    case NodeKind::Undefined: pushUndefined(); return;
    case NodeKind::Identifier:
      if (!want) return;
      variableRead(n);
      return;
    case NodeKind::This:
      if (want) pushThis(n.pos);
      return;
    case NodeKind::Super:
      if (want) pushSuper(n.pos);
      return;
    case NodeKind::Call: call(n, want); return;
    case NodeKind::New: newExpr(n, want); return;
    case NodeKind::Assign: assign(n, want); return;
    case NodeKind::Update: update(n, want); return;
    case NodeKind::Comma:
      for (size_t k = 0; k < n.kids.size(); ++k) expr(*n.kids[k], want && k + 1 == n.kids.size());
      return;
    case NodeKind::Logical: {
      int end = as_->newLabel();
      expr(*n.kids[0], true);
      as_->emit(op::PushDuplicate);
      if (n.str == "&&") as_->emit(op::Not);
      as_->jump(op::If, end);
      as_->emit(op::Pop);
      expr(*n.kids[1], true);
      as_->bind(end);
      break;
    }
    case NodeKind::Conditional: {
      int elseLabel = as_->newLabel(), end = as_->newLabel();
      branchIfFalse(*n.kids[0], elseLabel);
      expr(*n.kids[1], want);
      as_->jump(op::Jump, end);
      as_->bind(elseLabel);
      expr(*n.kids[2], want);
      as_->bind(end);
      return;
    }
    case NodeKind::ArrayLiteral:
      for (size_t k = n.kids.size(); k-- > 0;) expr(*n.kids[k], true);
      as_->pushNumber(double(n.kids.size()));
      as_->emit(op::InitArray);
      break;
    case NodeKind::ObjectLiteral:
      for (size_t k = 0; k < n.kids.size(); ++k) {
        as_->pushString(n.names[k]);
        expr(*n.kids[k], true);
      }
      as_->pushNumber(double(n.kids.size()));
      as_->emit(op::InitObject);
      break;
    case NodeKind::FunctionExpr: function(*n.fn, "", n.fn->name); break;
    case NodeKind::Member:
      expr(*n.kids[0], true);
      as_->pushString(n.str);
      as_->emit(op::GetMember);
      break;
    case NodeKind::Index:
      expr(*n.kids[0], true);
      expr(*n.kids[1], true);
      as_->emit(op::GetMember);
      break;
    case NodeKind::Unary: {
      const std::string& o = n.str;
      const Node& a = *n.kids[0];
      if (o == "!") {
        expr(a, true);
        as_->emit(op::Not);
      } else if (o == "-") {
        as_->pushNumber(0);
        expr(a, true);
        as_->emit(op::Subtract);
      } else if (o == "+") {
        expr(a, true);
        as_->emit(op::ToNumber);
      } else if (o == "~") {
        expr(a, true);
        as_->pushNumber(-1);
        as_->emit(op::BitXor);
      } else if (o == "typeof") {
        expr(a, true);
        as_->emit(op::TypeOf);
      } else if (o == "void") {
        expr(a, false);
        pushUndefined();
      } else if (o == "delete") {
        if (a.kind == NodeKind::Identifier) {
          if (registerOf(a.str)) {
            as_->push(PushItem::boolean(false));
          } else if (resolveImplicitMember(a.str, a.pos)) {
            as_->pushString(a.str);
            as_->emit(op::Delete);
          } else {
            as_->pushString(a.str);
            as_->emit(op::Delete2);
          }
        } else {
          expr(*a.kids[0], true);
          if (a.kind == NodeKind::Member)
            as_->pushString(a.str);
          else
            expr(*a.kids[1], true);
          as_->emit(op::Delete);
        }
      }
      break;
    }
    case NodeKind::Binary: {
      const BinaryOp* b = findBinary(n.str);
      if (!b) throw CompileError(n.pos, "unsupported operator '" + n.str + "'");
      expr(*n.kids[0], true);
      expr(*n.kids[1], true);
      as_->emit(b->code);
      if (b->negate) as_->emit(op::Not);
      break;
    }
    default: throw CompileError(n.pos, "unexpected expression");
  }
  if (!want) as_->emit(op::Pop);
}

Generator::Target Generator::makeTarget(const Node& n) {
  Target t;
  if (n.kind == NodeKind::Identifier) {
    if (int r = registerOf(n.str)) {
      t.kind = Target::Kind::Register;
      t.reg = r;
      return t;
    }
    if (isImplicitMember(n.str)) {
      t.kind = Target::Kind::Member;
      std::string name = n.str;
      SourcePos pos = n.pos;
      t.pushObject = [this, name, pos] { resolveImplicitMember(name, pos); };
      t.pushKey = [this, name] { as_->pushString(name); };
      return t;
    }
    t.kind = Target::Kind::Name;
    t.name = n.str;
    return t;
  }
  t.kind = Target::Kind::Member;
  auto reusable = [&](const Node& e) -> std::function<void()> {
    if (isLiteral(e.kind) || e.kind == NodeKind::This || e.kind == NodeKind::Identifier) {
      const Node* p = &e;
      return [this, p] { expr(*p, true); };
    }
    expr(e, true);
    int r = acquireScratch(e.pos);
    as_->storeRegister(r);
    as_->emit(op::Pop);
    t.scratch.push_back(r);
    return [this, r] { as_->pushRegister(r); };
  };
  t.pushObject = reusable(*n.kids[0]);
  if (n.kind == NodeKind::Member) {
    std::string name = n.str;
    t.pushKey = [this, name] { as_->pushString(name); };
  } else {
    t.pushKey = reusable(*n.kids[1]);
  }
  return t;
}

void Generator::readTarget(const Target& t) {
  switch (t.kind) {
    case Target::Kind::Register: as_->pushRegister(t.reg); break;
    case Target::Kind::Name:
      as_->pushString(t.name);
      as_->emit(op::GetVariable);
      break;
    case Target::Kind::Member:
      t.pushObject();
      t.pushKey();
      as_->emit(op::GetMember);
      break;
  }
}

void Generator::storeTop(const Target& t, bool keep) {
  if (t.kind == Target::Kind::Register) {
    as_->storeRegister(t.reg);
    if (!keep) as_->emit(op::Pop);
    return;
  }
  if (keep) as_->emit(op::PushDuplicate);
  if (t.kind == Target::Kind::Name) {
    as_->pushString(t.name);
    as_->emit(op::StackSwap);
    as_->emit(op::SetVariable);
  } else {
    t.pushObject();
    as_->emit(op::StackSwap);
    t.pushKey();
    as_->emit(op::StackSwap);
    as_->emit(op::SetMember);
  }
}

void Generator::releaseTarget(const Target& t) {
  for (auto it = t.scratch.rbegin(); it != t.scratch.rend(); ++it) releaseScratch(*it);
}

void Generator::assign(const Node& n, bool want) {
  const Node& target = *n.kids[0];
  const Node& value = *n.kids[1];
  if (n.str == "=" && !want) {
    // The plain forms: name, value, SetVariable / object, key, value, SetMember.
    if (target.kind == NodeKind::Member || target.kind == NodeKind::Index) {
      expr(*target.kids[0], true);
      if (target.kind == NodeKind::Member)
        as_->pushString(target.str);
      else
        expr(*target.kids[1], true);
      expr(value, true);
      as_->emit(op::SetMember);
      return;
    }
    Target t = makeTarget(target);
    if (t.kind == Target::Kind::Name) {
      as_->pushString(t.name);
      expr(value, true);
      as_->emit(op::SetVariable);
    } else if (t.kind == Target::Kind::Member) {
      t.pushObject();
      t.pushKey();
      expr(value, true);
      as_->emit(op::SetMember);
    } else {
      expr(value, true);
      storeTop(t, false);
    }
    return;
  }
  Target t = makeTarget(target);
  storeValue(t, want, [&] {
    if (n.str == "=") {
      expr(value, true);
    } else {
      const BinaryOp* b = findBinary(n.str.substr(0, n.str.size() - 1));
      readTarget(t);
      expr(value, true);
      as_->emit(b->code);
    }
  });
  releaseTarget(t);
}

void Generator::storeValue(const Target& t, bool want, const std::function<void()>& value) {
  if (!want && t.kind == Target::Kind::Name) {
    as_->pushString(t.name);
    value();
    as_->emit(op::SetVariable);
  } else if (!want && t.kind == Target::Kind::Member) {
    t.pushObject();
    t.pushKey();
    value();
    as_->emit(op::SetMember);
  } else {
    value();
    storeTop(t, want);
  }
}

void Generator::update(const Node& n, bool want) {
  uint8_t step = n.str == "++" ? op::Increment : op::Decrement;
  Target t = makeTarget(*n.kids[0]);
  if (want && !n.flag) {
    readTarget(t);
    as_->emit(op::ToNumber);
    as_->emit(op::PushDuplicate);
    as_->emit(step);
    storeTop(t, false);
  } else {
    storeValue(t, want, [&] {
      readTarget(t);
      as_->emit(step);
    });
  }
  releaseTarget(t);
}

void Generator::pushArguments(const Node& n) {
  for (size_t k = n.kids.size(); k-- > 1;) expr(*n.kids[k], true);
  as_->pushNumber(double(n.kids.size() - 1));
}

bool Generator::intrinsic(const Node& n, bool want) {
  const std::string& name = n.kids[0]->str;
  size_t argc = n.kids.size() - 1;
  auto arg = [&](size_t k) -> const Node& { return *n.kids[k + 1]; };
  bool producesValue = false;
  if (name == "trace" && argc == 1) {
    expr(arg(0), true);
    as_->emit(op::Trace);
  } else if (name == "getTimer" && argc == 0) {
    as_->emit(op::GetTime);
    producesValue = true;
  } else if (name == "fscommand" && (argc == 1 || argc == 2)) {
    if (arg(0).kind == NodeKind::String) {
      as_->pushString("FSCommand:" + arg(0).str);
    } else {
      as_->pushString("FSCommand:");
      expr(arg(0), true);
      as_->emit(op::Add2);
    }
    if (argc == 2)
      expr(arg(1), true);
    else
      as_->pushString("");
    as_->emitRaw(op::GetUrl2, {0});
  } else if (name == "getURL" && argc >= 1 && argc <= 3) {
    expr(arg(0), true);
    if (argc >= 2)
      expr(arg(1), true);
    else
      as_->pushString("");
    uint8_t method = 0;
    if (argc == 3) {
      if (arg(2).kind != NodeKind::String) throw CompileError(arg(2).pos, "getURL method must be \"GET\" or \"POST\"");
      std::string m = arg(2).str;
      for (char& c : m) c = char(std::toupper(static_cast<unsigned char>(c)));
      if (m == "GET") method = 1;
      else if (m == "POST") method = 2;
      else throw CompileError(arg(2).pos, "getURL method must be \"GET\" or \"POST\"");
    }
    as_->emitRaw(op::GetUrl2, {method});
  } else if ((name == "gotoAndPlay" || name == "gotoAndStop") && (argc == 1 || argc == 2)) {
    bool play = name == "gotoAndPlay";
    const Node& frame = arg(argc - 1);
    if (frame.kind == NodeKind::Number && frame.num >= 1 && frame.num <= 65536 && frame.num == double(int(frame.num))) {
      int index = int(frame.num) - 1;
      as_->emitRaw(op::GotoFrame, {uint8_t(index), uint8_t(index >> 8)});
      if (play) as_->emit(op::Play);
    } else {
      expr(frame, true);
      as_->emitRaw(op::GotoFrame2, {uint8_t(play ? 1 : 0)});
    }
  } else if (argc == 0 && (name == "play" || name == "stop" || name == "nextFrame" || name == "prevFrame" ||
                           name == "stopAllSounds" || name == "stopDrag")) {
    as_->emit(name == "play"        ? op::Play
              : name == "stop"      ? op::Stop
              : name == "nextFrame" ? op::NextFrame
              : name == "prevFrame" ? op::PrevFrame
              : name == "stopDrag"  ? op::EndDrag
                                    : op::StopSounds);
  } else if (argc == 1 && (name == "eval" || name == "random" || name == "int" || name == "targetPath")) {
    expr(arg(0), true);
    as_->emit(name == "eval" ? op::GetVariable
              : name == "random" ? op::RandomNumber
              : name == "int" ? op::ToInteger
                              : op::TargetPath);
    producesValue = true;
  } else if (name == "removeMovieClip" && argc == 1) {
    expr(arg(0), true);
    as_->emit(op::RemoveSprite);
  } else if (name == "duplicateMovieClip" && argc == 3) {
    expr(arg(0), true);
    expr(arg(1), true);
    expr(arg(2), true);
    as_->pushNumber(16384);
    as_->emit(op::Add2);
    as_->emit(op::CloneSprite);
  } else {
    static const std::map<std::string, const char*> kArity = {
        {"trace", "1 argument"},          {"fscommand", "1 or 2 arguments"},
        {"getURL", "1 to 3 arguments"},   {"gotoAndPlay", "1 or 2 arguments"},
        {"gotoAndStop", "1 or 2 arguments"}, {"getTimer", "no arguments"}};
    auto it = kArity.find(name);
    if (it != kArity.end()) throw CompileError(n.kids[0]->pos, name + " takes " + it->second);
    return false;
  }
  if (producesValue && !want) as_->emit(op::Pop);
  if (!producesValue && want) pushUndefined();
  return true;
}

// The class a callee names when the call is a cast: `Type(value)` with a class compiled here.
std::string Generator::castTarget(const Node& callee, size_t argc) const {
  if (argc != 1 || version_ < 7) return "";
  std::string name;
  if (callee.kind == NodeKind::Identifier) {
    if (isLocal(callee.str) || registerOf(callee.str) || isImplicitMember(callee.str)) return "";
    name = classAlias(callee.str);
    if (name.empty()) name = callee.str;
  } else {
    for (const Node* p = &callee; p; p = p->kind == NodeKind::Member ? p->kids[0].get() : nullptr) {
      if (p->kind == NodeKind::Identifier) {
        if (isLocal(p->str) || registerOf(p->str)) return "";
        name = p->str + name;
        break;
      }
      if (p->kind != NodeKind::Member) return "";
      name = "." + p->str + name;
    }
  }
  return findClass(name) ? name : "";
}

void Generator::call(const Node& n, bool want) {
  const Node& callee = *n.kids[0];
  if (std::string cls = castTarget(callee, n.kids.size() - 1); !cls.empty()) {
    pushPath(cls, callee.pos);
    expr(*n.kids[1], true);
    as_->emit(op::CastOp);
    if (!want) as_->emit(op::Pop);
    return;
  }
  switch (callee.kind) {
    case NodeKind::Identifier: {
      const std::string& name = callee.str;
      bool local = isLocal(name) || registerOf(name);
      if (!local && !fn_->selfName.empty() && name == fn_->selfName) {
        pushArguments(n);
        variableRead(callee);
        pushUndefined();
        as_->emit(op::CallMethod);
        break;
      }
      bool member = !local && isImplicitMember(name);
      if (!local && !member && intrinsic(n, want)) return;
      pushArguments(n);
      if (int r = registerOf(name)) {
        as_->pushRegister(r);
        pushUndefined();
        as_->emit(op::CallMethod);
      } else if (member) {
        resolveImplicitMember(name, callee.pos);
        as_->pushString(name);
        as_->emit(op::CallMethod);
      } else if (std::string alias = local ? "" : classAlias(name); !alias.empty()) {
        auto [object, last] = splitPath(alias);
        pushPath(object, callee.pos);
        as_->pushString(last);
        as_->emit(op::CallMethod);
      } else {
        as_->pushString(name);
        as_->emit(op::CallFunction);
      }
      break;
    }
    case NodeKind::Member:
      pushArguments(n);
      expr(*callee.kids[0], true);
      as_->pushString(callee.str);
      as_->emit(op::CallMethod);
      break;
    case NodeKind::Index:
      pushArguments(n);
      expr(*callee.kids[0], true);
      expr(*callee.kids[1], true);
      as_->emit(op::CallMethod);
      break;
    default:
      pushArguments(n);
      expr(callee, true);
      pushUndefined();
      as_->emit(op::CallMethod);
      break;
  }
  if (!want) as_->emit(op::Pop);
}

void Generator::newExpr(const Node& n, bool want) {
  const Node& callee = *n.kids[0];
  pushArguments(n);
  if (callee.kind == NodeKind::Identifier) {
    const std::string& name = callee.str;
    if (int r = registerOf(name)) {
      as_->pushRegister(r);
      pushUndefined();
      as_->emit(op::NewMethod);
    } else if (std::string alias = isLocal(name) ? "" : classAlias(name); !alias.empty()) {
      auto [object, last] = splitPath(alias);
      pushPath(object, callee.pos);
      as_->pushString(last);
      as_->emit(op::NewMethod);
    } else {
      as_->pushString(name);
      as_->emit(op::NewObject);
    }
  } else if (callee.kind == NodeKind::Member) {
    expr(*callee.kids[0], true);
    as_->pushString(callee.str);
    as_->emit(op::NewMethod);
  } else if (callee.kind == NodeKind::Index) {
    expr(*callee.kids[0], true);
    expr(*callee.kids[1], true);
    as_->emit(op::NewMethod);
  } else {
    expr(callee, true);
    pushUndefined();
    as_->emit(op::NewMethod);
  }
  if (!want) as_->emit(op::Pop);
}

// ------------------------------------------------------------------ classes

// The usual AS2 shape: packages under _global, the constructor, inheritance, prototype
// members, properties through addProperty, and prototype members hidden from for-in.
void Generator::classInit(const ClassDef& c) {
  constexpr int kClassReg = 1, kProtoReg = 2;
  std::string full = "_global." + c.name;
  for (size_t dot = c.name.find('.'); dot != std::string::npos; dot = c.name.find('.', dot + 1)) {
    std::string pkg = "_global." + c.name.substr(0, dot);
    int skip = as_->newLabel();
    pushPath(pkg, c.pos);
    as_->jump(op::If, skip);
    auto [parent, last] = splitPath(pkg);
    pushPath(parent, c.pos);
    as_->pushString(last);
    as_->pushNumber(0);
    as_->pushString("Object");
    as_->emit(op::NewObject);
    as_->emit(op::SetMember);
    as_->bind(skip);
  }
  int end = as_->newLabel();
  pushPath(full, c.pos);
  as_->jump(op::If, end);

  auto [parent, last] = splitPath(full);
  pushPath(parent, c.pos);
  as_->pushString(last);
  FunctionDef emptyConstructor;
  emptyConstructor.pos = c.pos;
  emptyConstructor.owner = const_cast<ClassDef*>(&c);
  emptyConstructor.isConstructor = !c.isInterface;
  function(c.constructor ? *c.constructor : emptyConstructor, "");
  as_->storeRegister(kClassReg);
  as_->emit(op::SetMember);

  std::string package = packageOf(c.name);
  if (!c.superName.empty()) {
    std::string super = resolveClassName(c.superName, c.imports, package);
    if (version_ >= 7) {
      as_->pushRegister(kClassReg);
      pushPath(super, c.pos);
      as_->emit(op::Extends);
    } else {
      as_->pushRegister(kClassReg);
      as_->pushString("prototype");
      as_->pushNumber(0);
      as_->pushString("Object");
      as_->emit(op::NewObject);
      as_->emit(op::SetMember);
      as_->pushRegister(kClassReg);
      as_->pushString("prototype");
      as_->emit(op::GetMember);
      as_->pushString("__proto__");
      pushPath(super, c.pos);
      as_->pushString("prototype");
      as_->emit(op::GetMember);
      as_->emit(op::SetMember);
      as_->pushRegister(kClassReg);
      as_->pushString("prototype");
      as_->emit(op::GetMember);
      as_->pushString("__constructor__");
      pushPath(super, c.pos);
      as_->emit(op::SetMember);
    }
  }
  as_->pushRegister(kClassReg);
  as_->pushString("prototype");
  as_->emit(op::GetMember);
  as_->storeRegister(kProtoReg);
  as_->emit(op::Pop);

  if (!c.interfaces.empty() && version_ >= 7) {
    for (const auto& i : c.interfaces) pushPath(resolveClassName(i, c.imports, package), c.pos);
    as_->pushNumber(double(c.interfaces.size()));
    as_->pushRegister(kClassReg);
    as_->emit(op::ImplementsOp);
  }

  // Properties in order of first appearance: static flag, name, has getter, has setter.
  struct Property {
    bool isStatic;
    std::string name;
    bool getter = false, setter = false;
  };
  std::vector<Property> properties;
  for (const auto& m : c.members) {
    int holder = m.isStatic ? kClassReg : kProtoReg;
    switch (m.kind) {
      case ClassMember::Kind::Field:
        if (!m.init) break;
        as_->pushRegister(holder);
        as_->pushString(m.name);
        expr(*m.init, true);
        as_->emit(op::SetMember);
        break;
      case ClassMember::Kind::Method:
        as_->pushRegister(holder);
        as_->pushString(m.name);
        function(*m.fn, "");
        as_->emit(op::SetMember);
        break;
      case ClassMember::Kind::Getter:
      case ClassMember::Kind::Setter: {
        bool isGet = m.kind == ClassMember::Kind::Getter;
        as_->pushRegister(holder);
        as_->pushString((isGet ? "__get__" : "__set__") + m.name);
        function(*m.fn, "");
        as_->emit(op::SetMember);
        Property* p = nullptr;
        for (auto& q : properties)
          if (q.name == m.name && q.isStatic == m.isStatic) p = &q;
        if (!p) {
          properties.push_back({m.isStatic, m.name});
          p = &properties.back();
        }
        (isGet ? p->getter : p->setter) = true;
        break;
      }
    }
  }
  for (const auto& p : properties) {
    int holder = p.isStatic ? kClassReg : kProtoReg;
    for (int k = 0; k < 2; ++k) {
      bool present = k == 0 ? p.setter : p.getter;
      if (present) {
        as_->pushRegister(holder);
        as_->pushString((k == 0 ? "__set__" : "__get__") + p.name);
        as_->emit(op::GetMember);
      } else {
        as_->push(PushItem::null());
      }
    }
    as_->pushString(p.name);
    as_->pushNumber(3);
    as_->pushRegister(holder);
    as_->pushString("addProperty");
    as_->emit(op::CallMethod);
    as_->emit(op::Pop);
  }
  as_->pushNumber(1);
  as_->push(PushItem::null());
  as_->pushRegister(kProtoReg);
  as_->pushNumber(3);
  as_->pushString("ASSetPropFlags");
  as_->emit(op::CallFunction);
  as_->emit(op::Pop);
  as_->bind(end);
}

}  // namespace

GeneratedCode generateCode(const Program& program, int swfVersion) { return Generator(program, swfVersion).run(); }

}  // namespace kovas
