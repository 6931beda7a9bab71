#include "player/vm_scripts.h"

#include <algorithm>
#include <cmath>

#include "avm1/interpreter.h"
#include "avm1/url_encoding.h"
#include "avm1/vm_state.h"
#include "display/button.h"
#include "display/edit_text.h"
#include "display/movie_definition.h"
#include "display/utf.h"

namespace kov::player {

using avm1::Atom;
using avm1::Object;
using avm1::Value;
using display::DisplayObject;
using display::MovieClip;

std::unique_ptr<Scripts> makeScripts(Player::Impl& impl, int version) {
  return std::make_unique<VmScripts>(impl, version);
}

VmScripts& scriptsOf(avm1::Vm& vm) { return *static_cast<VmScripts*>(vm.displayHooks()); }

namespace {

struct NamedFace {
  const char* name;
  FaceName value;
};
constexpr NamedFace kFaceNames[] = {
    {"_parent", FaceName::Parent}, {"_lockroot", FaceName::LockRoot},
    {"enabled", FaceName::Enabled}, {"useHandCursor", FaceName::UseHandCursor},
    {"trackAsMenu", FaceName::TrackAsMenu}, {"focusEnabled", FaceName::FocusEnabled},
    {"tabEnabled", FaceName::TabEnabled}, {"text", FaceName::Text},
    {"htmlText", FaceName::HtmlText}, {"html", FaceName::Html},
    {"textColor", FaceName::TextColor}, {"autoSize", FaceName::AutoSize},
    {"wordWrap", FaceName::WordWrap}, {"multiline", FaceName::Multiline},
    {"border", FaceName::Border}, {"background", FaceName::Background},
    {"backgroundColor", FaceName::BackgroundColor}, {"borderColor", FaceName::BorderColor},
    {"type", FaceName::Type}, {"selectable", FaceName::Selectable},
    {"variable", FaceName::Variable}, {"maxChars", FaceName::MaxChars},
    {"password", FaceName::Password}, {"embedFonts", FaceName::EmbedFonts},
    {"textWidth", FaceName::TextWidth}, {"textHeight", FaceName::TextHeight},
    {"length", FaceName::Length}, {"scroll", FaceName::Scroll},
    {"maxscroll", FaceName::MaxScroll}, {"restrict", FaceName::Restrict},
};

constexpr const char* kPropertyNames[avm1::kClipPropertyCount] = {
    "_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha", "_visible",
    "_width", "_height", "_rotation", "_target", "_framesloaded", "_name", "_droptarget", "_url",
    "_highquality", "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse",
};

bool isScriptable(const DisplayObject& o) {
  return o.kind() == DisplayObject::Kind::MovieClip || o.kind() == DisplayObject::Kind::Button ||
         o.kind() == DisplayObject::Kind::EditText;
}

std::string exportNameOf(const display::MovieDefinition& def, uint16_t id) {
  if (!def.movie) return {};
  for (const auto& [name, cid] : def.movie->exports) {
    if (cid == id) return name;
  }
  return {};
}

}  // namespace

VmScripts::VmScripts(Player::Impl& impl, int version) : impl_(impl), vm_(version, *this) {
  vm_.setDisplayHooks(this);
  applyLevelZeroLimits();
  avm1::installLibraryBuiltins(vm_);
  avm1::setLibraryServices(vm_, this);
  for (const auto& n : kFaceNames) faceNames_[vm_.intern(std::string_view(n.name))] = n.value;
  for (int i = 0; i < avm1::kClipPropertyCount; ++i)
    propertyNames_[vm_.intern(std::string_view(kPropertyNames[i]))] = avm1::ClipProperty(i);
  listenersAtom_ = vm_.intern(std::string_view("_listeners"));
  installMovieClipClass(*this);
  installButtonClass(*this);
  installTextFieldClass(*this);
  installInputClasses(*this);
  installColorAndSound(*this);
}

// The level-0 movie's ScriptLimits, and an action budget that stops a runaway loop long before
// the wall-clock limit does.
void VmScripts::applyLevelZeroLimits() {
  if (!impl_.level0 || !impl_.level0->movie) return;
  const auto& limits = impl_.level0->movie->scriptLimits;
  avm1::Limits l;
  l.maxRecursion = std::clamp<uint32_t>(limits.maxRecursionDepth, 16, 256);
  l.timeoutSeconds = std::clamp<double>(limits.scriptTimeoutSeconds, 1, 60);
  l.actionBudget = 20'000'000;
  vm_.setLimits(l);
}

void VmScripts::levelZeroReplaced() {
  applyLevelZeroLimits();
  dropTarget.clear();
}

VmScripts::~VmScripts() {
  for (auto& [obj, face] : faces_) {
    face->script->detachHost();
    if (auto alive = face->alive()) alive->scriptData = nullptr;
  }
  avm1::setLibraryServices(vm_, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Faces

Object* VmScripts::objectOf(DisplayObject& object) {
  if (object.scriptData) return static_cast<Object*>(object.scriptData);
  if (!isScriptable(object) || object.removed()) return nullptr;
  auto face = std::make_unique<DisplayFace>(*this, object);
  Object* proto = clipProto;
  if (object.kind() == DisplayObject::Kind::Button) proto = buttonProto;
  if (object.kind() == DisplayObject::Kind::EditText) proto = textFieldProto;
  Object* script = vm_.newHostObject(face.get(), proto);
  face->script = script;
  object.scriptData = script;
  faces_[&object] = std::move(face);
  return script;
}

DisplayObject* VmScripts::displayOf(Object* object) const {
  if (!object || object->kind() != avm1::ObjectKind::Host || !object->host()) return nullptr;
  auto* face = dynamic_cast<DisplayFace*>(object->host());
  return face && face->alive() ? face->object() : nullptr;
}

Object* VmScripts::currentTarget() {
  const avm1::ActiveFrame* frame = vm_.state().frames;
  return frame && frame->target ? frame->target : level(0);
}

MovieClip* VmScripts::clipOf(Object* object) const {
  DisplayObject* d = displayOf(object);
  return d ? d->asClip() : nullptr;
}

MovieClip* VmScripts::clipFromValue(const Value& v, Object* base) {
  if (Object* o = v.objectOrNull()) return clipOf(o);
  if (v.isUndefined() || v.isNull()) return nullptr;
  return clipOf(vm_.resolveTarget(vm_.toText(v), base));
}

std::optional<FaceName> VmScripts::faceName(Atom atom) const {
  auto it = faceNames_.find(atom);
  if (it == faceNames_.end()) return std::nullopt;
  return it->second;
}

std::optional<avm1::ClipProperty> VmScripts::propertyName(Atom atom) const {
  auto it = propertyNames_.find(atom);
  if (it == propertyNames_.end()) return std::nullopt;
  return it->second;
}

void VmScripts::instanceCreated(DisplayObject& object) {
  if (!isScriptable(object)) return;
  Object* script = objectOf(object);
  if (!script || object.kind() != DisplayObject::Kind::MovieClip || !object.definition()) return;
  // A sprite whose export name has a registered class takes that class's prototype; the
  // constructor runs before the clip's first frame (a Construct event queued now).
  std::string exportName = exportNameOf(*object.definition(), object.characterId());
  if (exportName.empty() || object.characterId() == 0) return;
  Object* ctor = vm_.registeredClass(display::fromUtf8(exportName));
  if (!ctor) return;
  Value proto = Value::undefined();
  if (auto* p = ctor->findOwn(vm_.intern(std::string_view("prototype")))) proto = p->value;
  if (Object* po = proto.objectOrNull()) script->setProto(po);
  impl_.stage.queueEvent(object, display::EventConstruct);
}

void VmScripts::instanceRemoved(DisplayObject& object) {
  if (auto* script = static_cast<Object*>(object.scriptData)) {
    // Unload handlers still need the face: detach once they ran (see run()).
    (void)script;
  }
  if (object.kind() == DisplayObject::Kind::EditText) {
    if (impl_.focus.lock().get() == &object) impl_.focus.reset();
  }
  if (!object.isClip()) {
    auto it = faces_.find(&object);
    if (it != faces_.end()) {
      if (auto* script = static_cast<Object*>(object.scriptData)) script->detachHost();
      object.scriptData = nullptr;
      faces_.erase(it);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Running queued scripts

void VmScripts::run(const display::PendingAction& action) {
  DisplayObject& target = *action.target;
  using Kind = display::PendingAction::Kind;
  if (action.kind == Kind::Init || action.kind == Kind::Frame) {
    Object* self = objectOf(target);
    if (!self && target.kind() != DisplayObject::Kind::MovieClip) return;
    vm_.runActions(action.actions, self);
    return;
  }
  Object* self = static_cast<Object*>(target.scriptData);
  if (!self) self = objectOf(target);
  if (!self) return;
  if (action.event == display::EventConstruct) {
    Object* proto = self->proto();
    if (proto) {
      if (auto* c = proto->findOwn(vm_.intern(std::string_view("constructor")))) {
        vm_.callFunction(c->value, Value::object(self), {});
      }
    }
    return;
  }
  if (auto* clip = target.asClip()) {
    for (const auto& a : clip->clipActions()) {
      if (!(a.events & action.event)) continue;
      if (action.event == display::EventKeyPress && a.keyCode != action.keyCode) continue;
      vm_.runActions(a.actions, self);
    }
  }
  if (const char* method = display::eventMethodName(action.event)) {
    std::u16string name = display::fromUtf8(method);
    if (target.kind() == DisplayObject::Kind::EditText) {
      Value arg = Value::object(self);
      vm_.callMethod(Value::object(self), name, std::span<const Value>(&arg, 1));
    } else {
      vm_.callMethod(Value::object(self), name, {});
    }
  }
  if (action.event == display::EventUnload) {
    auto it = faces_.find(&target);
    if (it != faces_.end()) {
      self->detachHost();
      target.scriptData = nullptr;
      faces_.erase(it);
    }
  }
}

bool VmScripts::hasButtonHandlers(DisplayObject& object) {
  Object* self = objectOf(object);
  if (!self) return false;
  static constexpr const char* kNames[] = {"onPress", "onRelease", "onReleaseOutside", "onRollOver",
                                           "onRollOut", "onDragOver", "onDragOut"};
  for (const char* n : kNames) {
    Atom a = vm_.intern(std::string_view(n));
    for (Object* o = self; o; o = o->proto()) {
      if (o->findOwn(a)) return true;
    }
  }
  return false;
}

Object* VmScripts::listenersOf(Object* broadcaster) {
  if (!broadcaster) return nullptr;
  auto* p = broadcaster->findOwn(listenersAtom_);
  if (p && p->value.isObject()) return p->value.asObject();
  Object* list = vm_.newArray();
  broadcaster->defineOwn(listenersAtom_, Value::object(list), avm1::kDontEnum);
  return list;
}

void VmScripts::callListeners(Object* broadcaster, std::u16string_view method,
                              std::span<const Value> args) {
  Object* list = listenersOf(broadcaster);
  if (!list) return;
  std::vector<Value> copy = list->elements();  // listeners may remove themselves
  for (const auto& l : copy) {
    // A clip that left the stage hears nothing, though it stays on the list.
    Object* o = l.objectOrNull();
    if (o && o->kind() == avm1::ObjectKind::Host && !o->host()) continue;
    vm_.callMethod(l, method, args);
  }
}

void VmScripts::broadcast(const char* listenerSet, const char* method) {
  Object* b = std::string_view(listenerSet) == "Key" ? keyObject : mouseObject;
  callListeners(b, display::fromUtf8(method), {});
}

void VmScripts::stageResized() { callListeners(stageObject, u"onResize", {}); }

void VmScripts::afterFrame(double nowMs) {
  vm_.runDueIntervals(nowMs);
  syncTextVariables();
  vm_.collectGarbage();
}

std::optional<double> VmScripts::nextIntervalMs() const { return vm_.nextIntervalDueMs(); }

void VmScripts::syncTextVariables() {
  std::vector<display::DisplayObjectPtr> fields;
  impl_.stage.forEachClip([&](MovieClip& clip) {
    for (const auto& [d, child] : clip.children()) {
      if (child->kind() == DisplayObject::Kind::EditText &&
          !static_cast<display::EditTextInstance&>(*child).variable.empty())
        fields.push_back(child);
    }
  });
  for (auto& f : fields) {
    auto& field = static_cast<display::EditTextInstance&>(*f);
    Object* base = field.parent() ? objectOf(*field.parent()) : nullptr;
    Value v = vm_.getVariable(field.variable, base);
    if (v.isUndefined()) {
      if (!field.text().empty()) vm_.setVariable(field.variable, vm_.str(field.text()), base);
      continue;
    }
    std::u16string text = vm_.toText(v);
    if (field.html ? text != field.htmlText() : text != field.text()) {
      if (field.html) field.setHtmlText(text); else field.setText(text);
    }
  }
}

void VmScripts::textTyped(DisplayObject& object) {
  auto& field = static_cast<display::EditTextInstance&>(object);
  if (field.variable.empty()) return;
  Object* base = field.parent() ? objectOf(*field.parent()) : nullptr;
  vm_.setVariable(field.variable, vm_.str(field.text()), base);
}

// ---------------------------------------------------------------------------------------------
// Outside entry points

void VmScripts::setVariable(const std::u16string& path, const std::u16string& value) {
  vm_.setVariable(path, vm_.str(value));
  syncTextVariables();
}

std::optional<std::u16string> VmScripts::getVariable(const std::u16string& path) {
  Value v = vm_.getVariable(path);
  if (v.isUndefined()) return std::nullopt;
  return vm_.toText(v);
}

std::u16string VmScripts::callFunction(const std::u16string& requestXml) {
  return avm1::callExternalCallback(vm_, requestXml);
}

std::u16string VmScripts::getProperty(DisplayObject& object, int32_t property) {
  if (property < 0 || property >= avm1::kClipPropertyCount) return {};
  return vm_.toText(readProperty(object, avm1::ClipProperty(property)));
}

void VmScripts::setProperty(DisplayObject& object, int32_t property, const std::u16string& value) {
  if (property < 0 || property >= avm1::kClipPropertyCount) return;
  Value v = vm_.str(value);
  auto p = avm1::ClipProperty(property);
  if (p != avm1::ClipProperty::Name && p != avm1::ClipProperty::Target) v = Value::number(vm_.toNumber(v));
  writeProperty(object, p, v);
}

void VmScripts::setClipVariables(MovieClip& clip, const std::string& query) {
  Object* self = objectOf(clip);
  if (!self) return;
  for (const auto& [name, value] : avm1::decodeFormBytes(query, vm_.swfVersion())) {
    self->defineOwn(vm_.intern(name), vm_.str(value));
  }
}

void VmScripts::deliverLoad(uint32_t requestId, std::optional<std::vector<uint8_t>> bytes) {
  avm1::deliverLibraryLoad(vm_, requestId, std::move(bytes));
}

// ---------------------------------------------------------------------------------------------
// ScriptHost

void VmScripts::trace(const std::u16string& text) { impl_.host.trace(text); }

void VmScripts::fsCommand(const std::u16string& command, const std::u16string& args) {
  impl_.host.fsCommand(command, args);
}

void VmScripts::error(const std::string& message) { impl_.host.error(message); }

double VmScripts::nowMs() { return impl_.timeMs; }

std::optional<std::u16string> VmScripts::flashCall(const std::u16string& requestXml) {
  bool outer = !impl_.inFlashCall;
  std::u16string saved = impl_.pendingReply;
  impl_.inFlashCall = true;
  impl_.pendingReply.clear();
  std::optional<std::u16string> reply = impl_.host.flashCall(requestXml);
  if (!reply && !impl_.pendingReply.empty()) reply = impl_.pendingReply;
  impl_.pendingReply = saved;
  if (outer) impl_.inFlashCall = false;
  return reply;
}

// ---------------------------------------------------------------------------------------------
// DisplayHooks

Object* VmScripts::level(int32_t n) {
  MovieClip* clip = impl_.stage.level(n);
  return clip ? objectOf(*clip) : nullptr;
}

Object* VmScripts::root(Object* clip) {
  DisplayObject* d = displayOf(clip);
  if (!d) return level(0);
  DisplayObject* r = d;
  for (DisplayObject* o = d; o; o = o->parent()) {
    r = o;
    if (auto* c = o->asClip(); c && c->lockRoot && o != d->levelRoot()) break;
  }
  return objectOf(*r);
}

Object* VmScripts::parent(Object* clip) {
  DisplayObject* d = displayOf(clip);
  return d && d->parent() ? objectOf(*d->parent()) : nullptr;
}

Object* VmScripts::child(Object* clip, Atom name) {
  MovieClip* c = clipOf(clip);
  if (!c) return nullptr;
  bool caseSensitive = vm_.swfVersion() >= 7;
  DisplayObject* kid = c->childByName(display::toUtf8(vm_.atomText(name)), caseSensitive);
  return kid ? objectOf(*kid) : nullptr;
}

std::u16string VmScripts::targetPath(Object* clip, bool slashed) {
  DisplayObject* d = displayOf(clip);
  if (!d) return {};
  return display::fromUtf8(slashed ? d->slashPath() : d->targetPath());
}

void VmScripts::gotoFrame(Object* clip, int32_t frame, bool play) {
  if (MovieClip* c = clipOf(clip)) c->gotoFrame(impl_.stage, uint32_t(std::max(0, frame)), play);
}

bool VmScripts::gotoLabel(Object* clip, const std::u16string& label, bool play) {
  MovieClip* c = clipOf(clip);
  if (!c) return false;
  auto f = c->findLabel(display::toUtf8(label));
  if (!f) return false;
  c->gotoFrame(impl_.stage, *f, play);
  return true;
}

void VmScripts::nextFrame(Object* clip) {
  if (MovieClip* c = clipOf(clip)) c->gotoFrame(impl_.stage, c->currentFrame() + 1, false);
}

void VmScripts::prevFrame(Object* clip) {
  if (MovieClip* c = clipOf(clip); c && c->currentFrame() > 0)
    c->gotoFrame(impl_.stage, c->currentFrame() - 1, false);
}

void VmScripts::play(Object* clip) {
  if (MovieClip* c = clipOf(clip)) c->play();
}

void VmScripts::stop(Object* clip) {
  if (MovieClip* c = clipOf(clip)) c->stop();
}

int32_t VmScripts::frameOfLabel(Object* clip, const std::u16string& label) {
  MovieClip* c = clipOf(clip);
  if (!c) return -1;
  auto f = c->findLabel(display::toUtf8(label));
  return f ? int32_t(*f) : -1;
}

int32_t VmScripts::framesLoaded(Object* clip) {
  MovieClip* c = clipOf(clip);
  return c ? int32_t(c->framesLoaded()) : 0;
}

int32_t VmScripts::totalFrames(Object* clip) {
  MovieClip* c = clipOf(clip);
  return c ? int32_t(c->totalFrames()) : 0;
}

std::vector<swf::ActionBlock> VmScripts::frameActions(Object* clip, int32_t frame) {
  std::vector<swf::ActionBlock> out;
  MovieClip* c = clipOf(clip);
  if (!c || !c->timeline() || frame < 0 || size_t(frame) >= c->timeline()->frames.size()) return out;
  for (const auto& tag : c->timeline()->frames[size_t(frame)].tags) {
    if (auto* a = std::get_if<swf::DoAction>(&tag)) out.push_back(a->actions);
  }
  return out;
}

Value VmScripts::getProperty(Object* clip, avm1::ClipProperty property) {
  DisplayObject* d = displayOf(clip);
  return d ? readProperty(*d, property) : Value();
}

void VmScripts::setProperty(Object* clip, avm1::ClipProperty property, const Value& value) {
  if (DisplayObject* d = displayOf(clip)) writeProperty(*d, property, value);
}

display::DisplayObjectPtr VmScripts::addInstance(MovieClip& parent, uint16_t characterId,
                                                 const std::string& name, int32_t depth,
                                                 const std::shared_ptr<display::MovieDefinition>& definition) {
  display::DisplayObjectPtr obj;
  if (characterId == 0) {
    obj = std::make_shared<MovieClip>(definition, 0, nullptr);
  } else {
    MovieClip factory(definition, 0, nullptr);
    obj = factory.instantiate(impl_.stage, characterId);
  }
  if (!obj) return nullptr;
  obj->setName(name);
  parent.addChild(impl_.stage, depth, obj);
  return obj;
}

void VmScripts::cloneSprite(Object* source, const std::u16string& newName, int32_t depth) {
  MovieClip* src = clipOf(source);
  if (!src || !src->parent()) return;
  MovieClip& parent = *src->parent();
  auto obj = std::make_shared<MovieClip>(src->definition(), src->characterId(), src->timeline());
  obj->setName(display::toUtf8(newName));
  obj->setMatrix(src->matrix());
  obj->setColorTransform(src->colorTransform());
  obj->clipActions() = src->clipActions();
  obj->drawing() = src->drawing();
  parent.addChild(impl_.stage, depth, obj);
}

void VmScripts::removeSprite(Object* clip) {
  DisplayObject* d = displayOf(clip);
  if (!d || !d->parent() || d->depth() < 0) return;
  d->parent()->removeChild(impl_.stage, d->depth());
}

void VmScripts::startDrag(Object* clip, bool lockCenter, std::optional<swf::Rect> constraintTwips) {
  DisplayObject* d = displayOf(clip);
  if (!d) return;
  impl_.dragged = d->weak_from_this();
  impl_.dragLockCenter = lockCenter;
  impl_.dragConstraint = constraintTwips;
  // Keep the offset between the pointer and the clip's origin (in the parent's space).
  display::Point p = impl_.mouse;
  if (auto* owner = d->owner()) {
    if (auto inv = display::invert(owner->matrixToStage())) p = display::apply(*inv, p);
  }
  impl_.dragOffset = {d->matrix().tx - p.x, d->matrix().ty - p.y};
}

void VmScripts::stopDrag() {
  updateDropTarget();
  impl_.dragged.reset();
}

void VmScripts::updateDropTarget() {
  auto dragged = impl_.dragged.lock();
  dropTarget.clear();
  if (!dragged) return;
  // The topmost clip under the pointer that is not the dragged one or inside it.
  std::string found;
  impl_.stage.forEachClip([&](MovieClip& clip) {
    for (const DisplayObject* o = &clip; o; o = o->parent())
      if (o == dragged.get()) return;
    if (!clip.parent()) return;
    auto inv = display::invert(clip.matrixToStage());
    if (inv && clip.hitTestLocal(display::apply(*inv, impl_.mouse), true)) found = clip.slashPath();
  });
  dropTarget = found;
}

void VmScripts::getUrl(const avm1::UrlRequest& request) {
  std::string url = display::toUtf8(request.url);
  std::string target = display::toUtf8(request.target);
  std::optional<std::string> post;
  std::string query;
  if (request.method != avm1::UrlMethod::None && request.sourceClip) {
    avm1::FormVariables vars;
    for (const auto& p : request.sourceClip->ownProperties()) {
      if (p.accessor || p.value.isObject() || (p.flags & avm1::kDontEnum)) continue;
      vars.emplace_back(vm_.atomText(p.key), vm_.toText(p.value));
    }
    query = avm1::textToBytes(avm1::encodeForm(vars, vm_.swfVersion()), vm_.swfVersion());
    if (request.method == avm1::UrlMethod::Post) {
      post = query;
    } else if (!query.empty()) {
      url += (url.find('?') == std::string::npos ? "?" : "&") + query;
    }
  }
  // "_level3" names a level; "_level0.clip" is a clip.
  bool levelTarget = target.size() > 6 && target.rfind("_level", 0) == 0 &&
                     std::all_of(target.begin() + 6, target.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (request.loadVariables) {
    PendingLoad load;
    load.kind = PendingLoad::Kind::Variables;
    MovieClip* clip = levelTarget ? impl_.stage.level(std::atoi(target.c_str() + 6))
                                  : clipFromValue(vm_.str(request.target), request.sourceClip);
    if (!clip) return;
    load.clip = clip->weak_from_this();
    impl_.requestLoad(load, url, post);
    return;
  }
  if (request.loadTarget || levelTarget) {
    if (levelTarget) {
      int n = std::atoi(target.c_str() + 6);
      if (url.empty()) {
        impl_.stage.unloadLevel(n);
        return;
      }
      PendingLoad load;
      load.kind = PendingLoad::Kind::Level;
      load.level = n;
      load.byScript = true;
      impl_.requestLoad(load, url, post);
      return;
    }
    MovieClip* clip = clipFromValue(vm_.str(request.target), request.sourceClip);
    if (!clip) return;
    if (url.empty()) {
      // unloadMovie: the clip stays, empty.
      if (clip->parent()) {
        auto empty = std::make_shared<MovieClip>(clip->definition(), 0, nullptr);
        empty->setName(clip->name());
        empty->setMatrix(clip->matrix());
        clip->parent()->addChild(impl_.stage, clip->depth(), empty);
      } else if (clip->level >= 0) {
        impl_.stage.unloadLevel(clip->level);
      }
      return;
    }
    PendingLoad load;
    load.kind = clip->parent() ? PendingLoad::Kind::Clip : PendingLoad::Kind::Level;
    load.level = clip->level;
    load.clip = clip->weak_from_this();
    load.byScript = true;
    impl_.requestLoad(load, url, post);
    return;
  }
  impl_.host.openUrl(url, target);
}

void VmScripts::traceRoots(avm1::Tracer& tracer) {
  for (auto& [obj, face] : faces_) tracer.mark(face->script);
  tracer.mark(clipProto);
  tracer.mark(buttonProto);
  tracer.mark(textFieldProto);
  tracer.mark(keyObject);
  tracer.mark(mouseObject);
  tracer.mark(stageObject);
}

// ---------------------------------------------------------------------------------------------
// LibraryServices

std::optional<uint32_t> VmScripts::startLoad(const std::string& url, const std::optional<std::string>& postData) {
  PendingLoad load;
  load.kind = PendingLoad::Kind::Library;
  return impl_.requestLoad(load, url, postData);
}

void VmScripts::openUrl(const std::string& url, const std::string& window, const std::optional<std::string>&) {
  impl_.host.openUrl(url, window);
}

}  // namespace kov::player
