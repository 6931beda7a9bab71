// MovieClip.prototype: timeline control, instances, depths, geometry, dragging, drawing API.
#include <algorithm>
#include <cmath>
#include <optional>

#include "avm1/clamped_integer.h"
#include "display/edit_text.h"
#include "display/movie_definition.h"
#include "display/utf.h"
#include "player/vm_scripts.h"

namespace kov::player {

namespace {

using avm1::NativeCall;
using avm1::Object;
using avm1::Value;
using display::DisplayObject;
using display::MovieClip;

VmScripts& S(NativeCall& c) { return scriptsOf(c.vm); }
// The clip a method acts on: `this`, or for a bare call (no this) the running code's target.
DisplayObject* thisDisplay(NativeCall& c) {
  if (DisplayObject* d = S(c).displayOf(c.thisObject())) return d;
  if (!c.thisValue.isNullish()) return nullptr;
  return S(c).displayOf(S(c).currentTarget());
}
MovieClip* thisClip(NativeCall& c) {
  DisplayObject* d = thisDisplay(c);
  return d ? d->asClip() : nullptr;
}
Object* thisScript(NativeCall& c) {
  DisplayObject* d = thisDisplay(c);
  return d ? S(c).objectOf(*d) : nullptr;
}

double num(NativeCall& c, size_t i) { return c.vm.toNumber(c.arg(i)); }
int32_t twips(double pixels) { return swf::pixelsToTwips(pixels); }

// A depth argument: nothing when it is not a finite number, otherwise held to a depth's range.
std::optional<int32_t> depthArg(NativeCall& c, size_t i) {
  double d = num(c, i);
  if (!std::isfinite(d)) return std::nullopt;
  return avm1::clampedInteger<int32_t>(d);
}

// Frame argument: a number (1-based) or a label.
void gotoArg(NativeCall& c, bool play) {
  MovieClip* clip = thisClip(c);
  if (!clip) return;
  Value f = c.arg(0);
  double n = c.vm.toNumber(f);
  if (std::isnan(n)) {
    if (!f.isString()) return;
    if (auto frame = clip->findLabel(display::toUtf8(f.asText()))) clip->gotoFrame(S(c).stage(), *frame, play);
    return;
  }
  clip->gotoFrame(S(c).stage(), uint32_t(std::clamp(std::floor(n), 1.0, 1e9) - 1), play);
}

Value mcPlay(NativeCall& c) { if (auto* m = thisClip(c)) m->play(); return {}; }
Value mcStop(NativeCall& c) { if (auto* m = thisClip(c)) m->stop(); return {}; }
Value mcGotoAndPlay(NativeCall& c) { gotoArg(c, true); return {}; }
Value mcGotoAndStop(NativeCall& c) { gotoArg(c, false); return {}; }
Value mcNextFrame(NativeCall& c) { S(c).nextFrame(thisScript(c)); return {}; }
Value mcPrevFrame(NativeCall& c) { S(c).prevFrame(thisScript(c)); return {}; }

Value objectOrUndefined(VmScripts& s, DisplayObject* d) {
  Object* o = d ? s.objectOf(*d) : nullptr;
  return o ? Value::object(o) : Value();
}

// attachMovie(exportName, newName, depth [, initObject])
Value mcAttachMovie(NativeCall& c) {
  MovieClip* clip = thisClip(c);
  if (!clip || c.argc < 3) return {};
  auto& s = S(c);
  std::string exportName = display::toUtf8(c.vm.toText(c.arg(0)));
  const auto& def = clip->definition();
  if (!def || !def->movie) return {};
  uint16_t id = 0;
  for (const auto& [name, cid] : def->movie->exports) {
    bool same = name.size() == exportName.size() &&
                std::equal(name.begin(), name.end(), exportName.begin(), [](char a, char b) {
                  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                });
    if (same) { id = cid; break; }
  }
  if (!id || !def->movie->find<swf::Sprite>(id)) return {};
  std::optional<int32_t> depth = depthArg(c, 2);
  if (!depth) return {};
  auto obj = s.addInstance(*clip, id, display::toUtf8(c.vm.toText(c.arg(1))), *depth, def);
  if (!obj) return {};
  Object* self = s.objectOf(*obj);
  if (Object* init = c.arg(3).objectOrNull(); init && self) {
    for (const auto& p : init->ownProperties()) {
      if (!p.accessor) self->defineOwn(p.key, p.value);
    }
  }
  s.flushQueue();
  return self ? Value::object(self) : Value();
}

Value mcCreateEmptyMovieClip(NativeCall& c) {
  MovieClip* clip = thisClip(c);
  if (!clip || c.argc < 2) return {};
  auto& s = S(c);
  std::optional<int32_t> depth = depthArg(c, 1);
  if (!depth) return {};
  auto obj = s.addInstance(*clip, 0, display::toUtf8(c.vm.toText(c.arg(0))), *depth, clip->definition());
  s.flushQueue();
  return objectOrUndefined(s, obj.get());
}

// createTextField(name, depth, x, y, width, height)
Value mcCreateTextField(NativeCall& c) {
  MovieClip* clip = thisClip(c);
  if (!clip || c.argc < 6) return {};
  auto& s = S(c);
  auto field = std::make_shared<display::EditTextInstance>(clip->definition(), 0, nullptr);
  field->box.bounds = {0, twips(num(c, 4)), 0, twips(num(c, 5))};
  field->setName(display::toUtf8(c.vm.toText(c.arg(0))));
  swf::Matrix m;
  m.tx = twips(num(c, 2));
  m.ty = twips(num(c, 3));
  field->setMatrix(m);
  field->setText(u"");
  std::optional<int32_t> depth = depthArg(c, 1);
  if (!depth) return {};
  clip->addChild(s.stage(), *depth, field);
  return objectOrUndefined(s, field.get());
}

Value mcDuplicateMovieClip(NativeCall& c) {
  MovieClip* clip = thisClip(c);
  if (!clip || !clip->parent() || c.argc < 2) return {};
  auto& s = S(c);
  std::optional<int32_t> depth = depthArg(c, 1);
  if (!depth) return {};
  std::u16string name = c.vm.toText(c.arg(0));
  s.cloneSprite(thisScript(c), name, *depth);
  DisplayObject* made = clip->parent()->childAtDepth(*depth);
  Object* self = made ? s.objectOf(*made) : nullptr;
  if (Object* init = c.arg(2).objectOrNull(); init && self) {
    for (const auto& p : init->ownProperties()) {
      if (!p.accessor) self->defineOwn(p.key, p.value);
    }
  }
  s.flushQueue();
  return self ? Value::object(self) : Value();
}

Value mcRemoveMovieClip(NativeCall& c) {
  S(c).removeSprite(thisScript(c));
  return {};
}

Value mcSwapDepths(NativeCall& c) {
  DisplayObject* d = thisDisplay(c);
  if (!d || !d->parent()) return {};
  MovieClip& parent = *d->parent();
  Value t = c.arg(0);
  if (Object* o = t.objectOrNull()) {
    DisplayObject* other = S(c).displayOf(o);
    if (!other || other->parent() != &parent) return {};
    parent.swapDepths(*d, other->depth());
  } else if (std::optional<int32_t> depth = depthArg(c, 0)) {
    parent.swapDepths(*d, *depth);
  }
  return {};
}

Value mcGetDepth(NativeCall& c) {
  DisplayObject* d = thisDisplay(c);
  return d ? Value::number(d->depth()) : Value();
}

Value mcGetNextHighestDepth(NativeCall& c) {
  MovieClip* m = thisClip(c);
  return m ? Value::number(m->nextHighestDepth()) : Value();
}

Value mcGetInstanceAtDepth(NativeCall& c) {
  MovieClip* m = thisClip(c);
  if (!m) return {};
  std::optional<int32_t> depth = depthArg(c, 0);
  return depth ? objectOrUndefined(S(c), m->childAtDepth(*depth)) : Value();
}

// getBounds(targetSpace): xMin, xMax, yMin, yMax in pixels of the target's space.
Value boundsIn(NativeCall& c) {
  DisplayObject* d = thisDisplay(c);
  if (!d) return {};
  swf::Matrix m = d->matrixToStage();
  if (c.argc > 0) {
    DisplayObject* space = S(c).clipFromValue(c.arg(0), thisScript(c));
    if (!space) space = S(c).displayOf(c.arg(0).objectOrNull());
    if (space) {
      if (auto inv = display::invert(space->matrixToStage())) m = display::concat(*inv, m);
    }
  } else {
    m = swf::Matrix{};
  }
  swf::Rect r = display::transformRect(m, d->localBounds());
  Object* o = c.vm.newObject();
  bool empty = display::isEmpty(r);
  auto put = [&](const char* name, double twipsValue) {
    c.vm.set(o, c.vm.intern(std::string_view(name)), Value::number(empty ? 6710886.35 : twipsValue / 20));
  };
  put("xMin", r.xMin);
  put("xMax", r.xMax);
  put("yMin", r.yMin);
  put("yMax", r.yMax);
  return Value::object(o);
}

// hitTest(x, y, shapeFlag) in stage pixels, or hitTest(target) by bounds.
Value mcHitTest(NativeCall& c) {
  DisplayObject* d = thisDisplay(c);
  if (!d) return Value::boolean(false);
  if (c.argc >= 2) {
    display::Point p{num(c, 0) * 20, num(c, 1) * 20};
    // Stage pixels are the level's root space.
    auto inv = display::invert(d->matrixToStage());
    if (!inv) return Value::boolean(false);
    display::Point local = display::apply(*inv, p);
    bool shape = c.vm.toBoolean(c.arg(2));
    return Value::boolean(shape ? d->hitTestLocal(local, true) : display::contains(d->localBounds(), local));
  }
  DisplayObject* other = S(c).clipFromValue(c.arg(0), thisScript(c));
  if (!other) other = S(c).displayOf(c.arg(0).objectOrNull());
  if (!other) return Value::boolean(false);
  swf::Rect a = display::transformRect(d->matrixToStage(), d->localBounds());
  swf::Rect b = display::transformRect(other->matrixToStage(), other->localBounds());
  bool hit = !display::isEmpty(a) && !display::isEmpty(b) && a.xMin <= b.xMax && b.xMin <= a.xMax &&
             a.yMin <= b.yMax && b.yMin <= a.yMax;
  return Value::boolean(hit);
}

void convertPoint(NativeCall& c, bool toGlobal) {
  DisplayObject* d = thisDisplay(c);
  Object* pt = c.arg(0).objectOrNull();
  if (!d || !pt) return;
  avm1::Atom ax = c.vm.intern(std::string_view("x")), ay = c.vm.intern(std::string_view("y"));
  display::Point p{c.vm.toNumber(c.vm.get(pt, ax)) * 20, c.vm.toNumber(c.vm.get(pt, ay)) * 20};
  swf::Matrix m = d->matrixToStage();
  if (!toGlobal) {
    auto inv = display::invert(m);
    if (!inv) return;
    m = *inv;
  }
  display::Point q = display::apply(m, p);
  c.vm.set(pt, ax, Value::number(q.x / 20));
  c.vm.set(pt, ay, Value::number(q.y / 20));
}

Value mcLocalToGlobal(NativeCall& c) { convertPoint(c, true); return {}; }
Value mcGlobalToLocal(NativeCall& c) { convertPoint(c, false); return {}; }

Value mcStartDrag(NativeCall& c) {
  std::optional<swf::Rect> rect;
  if (c.argc >= 5) {
    rect = swf::Rect{twips(num(c, 1)), twips(num(c, 3)), twips(num(c, 2)), twips(num(c, 4))};
  }
  S(c).startDrag(thisScript(c), c.vm.toBoolean(c.arg(0)), rect);
  return {};
}

Value mcStopDrag(NativeCall& c) { S(c).stopDrag(); return {}; }

Value mcGetUrl(NativeCall& c) {
  avm1::UrlRequest r;
  r.url = c.vm.toText(c.arg(0));
  if (c.argc > 1 && !c.arg(1).isUndefined()) r.target = c.vm.toText(c.arg(1));
  std::u16string method = c.argc > 2 ? c.vm.toText(c.arg(2)) : u"";
  for (auto& ch : method) if (ch >= u'a' && ch <= u'z') ch = char16_t(ch - u'a' + u'A');
  r.method = method == u"GET" ? avm1::UrlMethod::Get : method == u"POST" ? avm1::UrlMethod::Post : avm1::UrlMethod::None;
  r.sourceClip = thisScript(c);
  std::u16string lower = r.url.substr(0, 10);
  for (auto& ch : lower) if (ch >= u'A' && ch <= u'Z') ch = char16_t(ch - u'A' + u'a');
  if (lower == u"fscommand:") {
    c.vm.host().fsCommand(r.url.substr(10), r.target);
    return {};
  }
  S(c).getUrl(r);
  return {};
}

Value loadInto(NativeCall& c, bool variables) {
  avm1::UrlRequest r;
  r.url = c.vm.toText(c.arg(0));
  r.target = S(c).targetPath(thisScript(c), false);
  r.loadTarget = !variables;
  r.loadVariables = variables;
  std::u16string method = c.argc > 1 ? c.vm.toText(c.arg(1)) : u"";
  for (auto& ch : method) if (ch >= u'a' && ch <= u'z') ch = char16_t(ch - u'a' + u'A');
  r.method = method == u"GET" ? avm1::UrlMethod::Get : method == u"POST" ? avm1::UrlMethod::Post : avm1::UrlMethod::None;
  r.sourceClip = thisScript(c);
  S(c).getUrl(r);
  return {};
}

Value mcLoadMovie(NativeCall& c) { return loadInto(c, false); }
Value mcLoadVariables(NativeCall& c) { return loadInto(c, true); }
Value mcUnloadMovie(NativeCall& c) {
  avm1::UrlRequest r;
  r.target = S(c).targetPath(thisScript(c), false);
  r.loadTarget = true;
  S(c).getUrl(r);
  return {};
}

Value mcGetBytesLoaded(NativeCall& c) {
  MovieClip* m = thisClip(c);
  if (!m) return {};
  return Value::number(m->definition() ? m->definition()->bytesLoaded : 0);
}

Value mcGetBytesTotal(NativeCall& c) {
  MovieClip* m = thisClip(c);
  if (!m) return {};
  return Value::number(m->definition() ? m->definition()->bytesTotal : 0);
}

Value mcGetSwfVersion(NativeCall& c) {
  DisplayObject* d = thisDisplay(c);
  return Value::number(d && d->definition() ? d->definition()->version() : -1);
}

Value mcSetMask(NativeCall& c) {
  MovieClip* m = thisClip(c);
  if (!m) return Value::boolean(false);
  if (auto old = m->scriptMask.lock()) {
    if (auto* oc = old->asClip()) oc->isScriptMask = false;
  }
  m->scriptMask.reset();
  DisplayObject* mask = S(c).clipFromValue(c.arg(0), thisScript(c));
  if (mask) {
    m->scriptMask = mask->weak_from_this();
    if (auto* mc = mask->asClip()) mc->isScriptMask = true;
  }
  return Value::boolean(true);
}

// ---- drawing API ----

swf::Rgba colorArg(NativeCall& c, size_t rgbIndex, size_t alphaIndex) {
  uint32_t rgb = uint32_t(c.vm.toInt32(c.arg(rgbIndex)));
  double alpha = alphaIndex < c.argc && !c.arg(alphaIndex).isUndefined() ? num(c, alphaIndex) : 100;
  if (!std::isfinite(alpha)) alpha = 100;
  return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), uint8_t(std::clamp(alpha, 0.0, 100.0) * 255 / 100 + 0.5)};
}

Value mcClear(NativeCall& c) { if (auto* m = thisClip(c)) m->drawing().clear(); return {}; }

Value mcBeginFill(NativeCall& c) {
  MovieClip* m = thisClip(c);
  if (!m) return {};
  if (c.argc == 0 || c.arg(0).isUndefined()) {
    m->drawing().endFill();
    return {};
  }
  swf::FillStyle f;
  f.color = colorArg(c, 0, 1);
  m->drawing().beginFill(f);
  return {};
}

// beginGradientFill(type, colors, alphas, ratios, matrix)
Value mcBeginGradientFill(NativeCall& c) {
  MovieClip* m = thisClip(c);
  if (!m || c.argc < 5) return {};
  auto& vm = c.vm;
  Object* colors = c.arg(1).objectOrNull();
  Object* alphas = c.arg(2).objectOrNull();
  Object* ratios = c.arg(3).objectOrNull();
  Object* mat = c.arg(4).objectOrNull();
  if (!colors || !alphas || !ratios || !mat) return {};
  swf::FillStyle f;
  f.kind = vm.toText(c.arg(0)) == u"radial" ? swf::FillStyle::Kind::RadialGradient
                                             : swf::FillStyle::Kind::LinearGradient;
  auto at = [&](Object* arr, size_t i) { return vm.get(arr, vm.intern(std::to_string(i))); };
  double length = vm.toNumber(vm.get(colors, vm.intern(std::string_view("length"))));
  size_t n = size_t(std::clamp(avm1::clampedInteger<int32_t>(length), 0, 15));
  for (size_t i = 0; i < n; ++i) {
    uint32_t rgb = uint32_t(vm.toInt32(at(colors, i)));
    double a = vm.toNumber(at(alphas, i));
    double r = vm.toNumber(at(ratios, i));
    if (!std::isfinite(a)) a = 100;
    if (!std::isfinite(r)) r = 0;
    f.gradient.stops.push_back({uint8_t(std::clamp(r, 0.0, 255.0)),
                                {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb),
                                 uint8_t(std::clamp(a, 0.0, 100.0) * 255 / 100 + 0.5)}});
  }
  auto field = [&](const char* name) { return vm.toNumber(vm.get(mat, vm.intern(std::string_view(name)))); };
  swf::Matrix gm;
  if (vm.toText(vm.get(mat, vm.intern(std::string_view("matrixType")))) == u"box") {
    // Box: the gradient square (-16384..16384 twips) scaled to w x h pixels, rotated, at x, y.
    double x = field("x"), y = field("y"), w = field("w"), h = field("h"), r = field("r");
    if (!std::isfinite(r)) r = 0;
    double sx = w * 20 / 32768, sy = h * 20 / 32768;
    gm.a = sx * std::cos(r);
    gm.b = sx * std::sin(r);
    gm.c = -sy * std::sin(r);
    gm.d = sy * std::cos(r);
    gm.tx = (x + w / 2) * 20;
    gm.ty = (y + h / 2) * 20;
  } else {
    // a..i: a 3x3 matrix in pixels for a gradient square of -819.2..819.2 pixels.
    gm.a = field("a") / 1638.4;
    gm.b = field("b") / 1638.4;
    gm.c = field("d") / 1638.4;
    gm.d = field("e") / 1638.4;
    gm.tx = field("g") * 20;
    gm.ty = field("h") * 20;
  }
  for (double* v : {&gm.a, &gm.b, &gm.c, &gm.d, &gm.tx, &gm.ty})
    if (!std::isfinite(*v)) *v = 0;
  f.matrix = gm;
  if (f.gradient.stops.empty()) return {};
  m->drawing().beginFill(f);
  return {};
}

Value mcLineStyle(NativeCall& c) {
  MovieClip* m = thisClip(c);
  if (!m) return {};
  if (c.argc == 0 || c.arg(0).isUndefined()) {
    m->drawing().lineStyle(std::nullopt);
    return {};
  }
  swf::LineStyle l;
  double w = num(c, 0);
  l.width = uint16_t(std::clamp(std::isfinite(w) ? w * 20 : 0.0, 0.0, 255.0 * 20));
  l.color = colorArg(c, 1, 2);
  m->drawing().lineStyle(l);
  return {};
}

Value mcMoveTo(NativeCall& c) { if (auto* m = thisClip(c)) m->drawing().moveTo(twips(num(c, 0)), twips(num(c, 1))); return {}; }
Value mcLineTo(NativeCall& c) { if (auto* m = thisClip(c)) m->drawing().lineTo(twips(num(c, 0)), twips(num(c, 1))); return {}; }
Value mcCurveTo(NativeCall& c) {
  if (auto* m = thisClip(c))
    m->drawing().curveTo(twips(num(c, 0)), twips(num(c, 1)), twips(num(c, 2)), twips(num(c, 3)));
  return {};
}
Value mcEndFill(NativeCall& c) { if (auto* m = thisClip(c)) m->drawing().endFill(); return {}; }

Value mcConstruct(NativeCall&) { return {}; }

// Global loadMovie/loadMovieNum/unloadMovie/unloadMovieNum/loadVariables/loadVariablesNum, as
// compilers that do not turn them into GetURL2 leave them.
avm1::UrlMethod methodArg(NativeCall& c, size_t i) {
  std::u16string m = c.argc > i ? c.vm.toText(c.arg(i)) : u"";
  for (auto& ch : m) if (ch >= u'a' && ch <= u'z') ch = char16_t(ch - u'a' + u'A');
  return m == u"GET" ? avm1::UrlMethod::Get : m == u"POST" ? avm1::UrlMethod::Post : avm1::UrlMethod::None;
}

Value globalLoad(NativeCall& c, bool toLevel, bool variables, bool unload) {
  avm1::UrlRequest r;
  size_t targetArg = unload ? 0 : 1;
  if (!unload) r.url = c.vm.toText(c.arg(0));
  Value t = c.arg(targetArg);
  if (toLevel) {
    double n = c.vm.toNumber(t);
    if (!std::isfinite(n) || n < 0) return {};
    r.target = u"_level" + display::fromUtf8(std::to_string(avm1::clampedInteger<int64_t>(n)));
  } else if (Object* o = t.objectOrNull()) {
    r.target = S(c).targetPath(o, false);
  } else {
    r.target = c.vm.toText(t);
  }
  r.loadTarget = !variables;
  r.loadVariables = variables;
  r.method = methodArg(c, targetArg + 1);
  r.sourceClip = c.thisObject() ? c.thisObject() : S(c).currentTarget();
  S(c).getUrl(r);
  return {};
}

Value gLoadMovie(NativeCall& c) { return globalLoad(c, false, false, false); }
Value gLoadMovieNum(NativeCall& c) { return globalLoad(c, true, false, false); }
Value gUnloadMovie(NativeCall& c) { return globalLoad(c, false, false, true); }
Value gUnloadMovieNum(NativeCall& c) { return globalLoad(c, true, false, true); }
Value gLoadVariables(NativeCall& c) { return globalLoad(c, false, true, false); }
Value gLoadVariablesNum(NativeCall& c) { return globalLoad(c, true, true, false); }

const avm1::NativeMethod kGlobalFunctions[] = {
    {"loadMovie", gLoadMovie},         {"loadMovieNum", gLoadMovieNum},
    {"unloadMovie", gUnloadMovie},     {"unloadMovieNum", gUnloadMovieNum},
    {"loadVariables", gLoadVariables}, {"loadVariablesNum", gLoadVariablesNum},
};

const avm1::NativeMethod kMethods[] = {
    {"play", mcPlay},
    {"stop", mcStop},
    {"gotoAndPlay", mcGotoAndPlay},
    {"gotoAndStop", mcGotoAndStop},
    {"nextFrame", mcNextFrame},
    {"prevFrame", mcPrevFrame},
    {"attachMovie", mcAttachMovie},
    {"createEmptyMovieClip", mcCreateEmptyMovieClip},
    {"createTextField", mcCreateTextField},
    {"duplicateMovieClip", mcDuplicateMovieClip},
    {"removeMovieClip", mcRemoveMovieClip},
    {"swapDepths", mcSwapDepths},
    {"getDepth", mcGetDepth},
    {"getNextHighestDepth", mcGetNextHighestDepth},
    {"getInstanceAtDepth", mcGetInstanceAtDepth},
    {"getBounds", boundsIn},
    {"getRect", boundsIn},
    {"hitTest", mcHitTest},
    {"localToGlobal", mcLocalToGlobal},
    {"globalToLocal", mcGlobalToLocal},
    {"startDrag", mcStartDrag},
    {"stopDrag", mcStopDrag},
    {"getURL", mcGetUrl},
    {"loadMovie", mcLoadMovie},
    {"loadVariables", mcLoadVariables},
    {"unloadMovie", mcUnloadMovie},
    {"getBytesLoaded", mcGetBytesLoaded},
    {"getBytesTotal", mcGetBytesTotal},
    {"getSWFVersion", mcGetSwfVersion},
    {"setMask", mcSetMask},
    {"clear", mcClear},
    {"beginFill", mcBeginFill},
    {"beginGradientFill", mcBeginGradientFill},
    {"lineStyle", mcLineStyle},
    {"moveTo", mcMoveTo},
    {"lineTo", mcLineTo},
    {"curveTo", mcCurveTo},
    {"endFill", mcEndFill},
};

}  // namespace

void installMovieClipClass(VmScripts& s) {
  Object* ctor = s.vm().defineClass({.name = "MovieClip", .constructor = mcConstruct, .methods = kMethods});
  auto* p = ctor->findOwn(s.vm().intern(std::string_view("prototype")));
  s.clipProto = p ? p->value.objectOrNull() : nullptr;
  s.vm().defineMethods(s.vm().global(), kGlobalFunctions);
}

}  // namespace kov::player
