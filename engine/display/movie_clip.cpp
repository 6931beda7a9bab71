#include "display/movie_clip.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "display/button.h"
#include "display/characters.h"
#include "display/edit_text.h"
#include "display/movie_definition.h"
#include "display/stage.h"

namespace kov::display {

namespace {

bool equalsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

int32_t scriptDepth(uint16_t swfDepth) { return int32_t(swfDepth) - kTimelineDepthOffset; }

}  // namespace

// What the timeline alone puts at one depth after some frame.
struct MovieClip::DepthState {
  uint16_t characterId = 0;
  uint32_t placedFrame = 0;
  const swf::PlaceObject* creation = nullptr;  // the placement that created the instance
  swf::Matrix matrix;
  swf::ColorTransform colorTransform;
  uint16_t ratio = 0;
  bool hasRatio = false;
  std::optional<std::string> name;
  int32_t clipDepth = 0;
};

MovieClip::MovieClip(std::shared_ptr<MovieDefinition> definition, uint16_t characterId,
                     const swf::Timeline* timeline)
    : DisplayObject(Kind::MovieClip, std::move(definition), characterId), timeline_(timeline) {}

MovieClip::~MovieClip() = default;

bool MovieClip::stillLoading() const {
  return timeline_ && definition_ && definition_->movie && definition_->movie->loading &&
         timeline_ == &definition_->movie->timeline;
}

uint32_t MovieClip::totalFrames() const {
  uint32_t loaded = timeline_ ? static_cast<uint32_t>(timeline_->frames.size()) : 0;
  if (stillLoading()) return std::max({loaded, timeline_->declaredFrameCount, 1u});
  return std::max(loaded, 1u);
}

uint32_t MovieClip::framesLoaded() const {
  return stillLoading() ? static_cast<uint32_t>(timeline_->frames.size()) : totalFrames();
}

void MovieClip::placed(Stage& stage) {
  DisplayObject::placed(stage);
  if (entered_) return;
  entered_ = true;
  currentFrame_ = 0;
  if (timeline_ && !timeline_->frames.empty()) {
    queueInitActions(stage, 0);
    runFrameTags(stage, 0, true);
  }
  stage.queueEvent(*this, EventLoad);
}

void MovieClip::unload(Stage& stage) {
  if (removed_) return;
  stage.queueEvent(*this, EventUnload);
  auto kids = children_;
  for (auto& [depth, child] : kids) child->unload(stage);
  DisplayObject::unload(stage);
}

void MovieClip::advance(Stage& stage) {
  if (!playing_ || removed_) return;
  uint32_t next = currentFrame_ + 1;
  if (stillLoading()) {
    if (next >= timeline_->frames.size()) return;
  } else if (totalFrames() <= 1) {
    return;
  }
  if (next >= totalFrames()) {
    gotoFrame(stage, 0, true);
    return;
  }
  currentFrame_ = next;
  queueInitActions(stage, next);
  runFrameTags(stage, next, true);
}

bool MovieClip::gotoFrame(Stage& stage, uint32_t frame, bool thenPlay) {
  playing_ = thenPlay;
  if (!timeline_ || timeline_->frames.empty()) return false;
  uint32_t loaded = static_cast<uint32_t>(timeline_->frames.size());
  if (frame >= loaded) frame = loaded - 1;
  if (frame == currentFrame_) return true;
  if (frame == currentFrame_ + 1) {
    currentFrame_ = frame;
    queueInitActions(stage, frame);
    runFrameTags(stage, frame, true);
    return true;
  }
  uint32_t from = frame > currentFrame_ ? currentFrame_ + 1 : 0;
  for (uint32_t f = from; f <= frame; ++f) queueInitActions(stage, f);
  rebuildTo(stage, frame);
  currentFrame_ = frame;
  for (const auto& tag : timeline_->frames[frame].tags) {
    if (auto* action = std::get_if<swf::DoAction>(&tag)) stage.queueFrame(*this, action->actions);
  }
  return true;
}

bool MovieClip::queueFrameActions(Stage& stage, uint32_t frame) {
  if (!timeline_ || frame >= timeline_->frames.size()) return false;
  for (const auto& tag : timeline_->frames[frame].tags) {
    if (auto* action = std::get_if<swf::DoAction>(&tag)) stage.queueFrame(*this, action->actions);
  }
  return true;
}

std::optional<uint32_t> MovieClip::findLabel(const std::string& label) const {
  if (!timeline_) return std::nullopt;
  for (uint32_t f = 0; f < timeline_->frames.size(); ++f) {
    for (const auto& l : timeline_->frames[f].labels) {
      if (equalsIgnoreCase(l, label)) return f;
    }
  }
  return std::nullopt;
}

std::string MovieClip::currentLabel() const {
  if (!timeline_) return {};
  for (uint32_t f = std::min<uint32_t>(currentFrame_ + 1, timeline_->frames.size()); f-- > 0;) {
    const auto& labels = timeline_->frames[f].labels;
    if (!labels.empty()) return labels.front();
  }
  return {};
}

void MovieClip::queueInitActions(Stage& stage, uint32_t frame) {
  if (!timeline_ || frame >= timeline_->frames.size() || !definition_) return;
  for (const auto& tag : timeline_->frames[frame].tags) {
    auto* init = std::get_if<swf::DoInitAction>(&tag);
    if (!init) continue;
    if (!definition_->initActionsRun.insert(init->spriteId).second) continue;
    stage.queueInit(*this, init->actions);
  }
}

void MovieClip::runFrameTags(Stage& stage, uint32_t frame, bool queueActions) {
  if (!timeline_ || frame >= timeline_->frames.size()) return;
  for (const auto& tag : timeline_->frames[frame].tags) {
    if (auto* place = std::get_if<swf::PlaceObject>(&tag)) {
      applyPlace(stage, *place, frame);
    } else if (auto* remove = std::get_if<swf::RemoveObject>(&tag)) {
      auto it = children_.find(scriptDepth(remove->depth));
      if (it != children_.end() && it->second->timelineOwned()) removeChild(stage, it->first);
    } else if (auto* action = std::get_if<swf::DoAction>(&tag)) {
      if (queueActions) stage.queueFrame(*this, action->actions);
    } else if (auto* sound = std::get_if<swf::StartSound>(&tag)) {
      if (stage.listener() && definition_) stage.listener()->startSound(*definition_, *sound);
    } else if (auto* block = std::get_if<swf::SoundStreamBlock>(&tag)) {
      if (stage.listener() && queueActions) stage.listener()->streamBlock(*this, *block);
    } else if (auto* bg = std::get_if<swf::SetBackgroundColor>(&tag)) {
      if (stage.listener() && definition_) stage.listener()->backgroundChanged(*definition_, bg->color);
    }
  }
}

namespace {

void applyPlacementFields(DisplayObject& obj, const swf::PlaceObject& place, bool transform) {
  if (transform) {
    if (place.matrix) obj.setMatrix(*place.matrix);
    if (place.colorTransform) obj.setColorTransform(*place.colorTransform);
  }
  if (place.ratio) obj.setRatio(*place.ratio);
  if (place.clipDepth) obj.setClipDepth(scriptDepth(*place.clipDepth));
}

}  // namespace

void MovieClip::applyPlace(Stage& stage, const swf::PlaceObject& place, uint32_t frame) {
  int32_t depth = scriptDepth(place.depth);
  auto it = children_.find(depth);
  DisplayObject* existing = it == children_.end() ? nullptr : it->second.get();
  bool replace = place.characterId && (!place.move || !existing ||
                                       existing->characterId() != *place.characterId);
  if (place.move && existing && !place.characterId) {
    if (!existing->timelineOwned()) return;
    applyPlacementFields(*existing, place, !existing->scriptTransformed());
    if (place.name) existing->setName(*place.name);
    return;
  }
  if (!replace) {
    if (existing && existing->timelineOwned()) applyPlacementFields(*existing, place, !existing->scriptTransformed());
    return;
  }
  if (existing && !place.move) return;  // the depth is taken: a plain place does not replace
  if (existing && !existing->timelineOwned()) return;
  DisplayObjectPtr obj = instantiate(stage, *place.characterId);
  if (!obj) return;
  if (existing) {
    // A move with a new character keeps the old instance's transform unless given.
    obj->setMatrix(existing->matrix());
    obj->setColorTransform(existing->colorTransform());
    obj->setName(existing->name());
    obj->setClipDepth(existing->clipDepth());
  }
  applyPlacementFields(*obj, place, true);
  if (place.name) obj->setName(*place.name);
  if (obj->name().empty()) obj->setName(stage.nextInstanceName());
  obj->timelineOwned_ = true;
  obj->placedFrame_ = frame;
  if (auto* clip = obj->asClip()) clip->clipActions_ = place.clipActions;
  addChild(stage, depth, obj);
}

void MovieClip::rebuildTo(Stage& stage, uint32_t frame) {
  std::map<int32_t, DepthState> state;
  for (uint32_t f = 0; f <= frame && f < timeline_->frames.size(); ++f) {
    for (const auto& tag : timeline_->frames[f].tags) {
      if (auto* place = std::get_if<swf::PlaceObject>(&tag)) {
        int32_t depth = scriptDepth(place->depth);
        auto it = state.find(depth);
        if (place->characterId && (!place->move || it == state.end() ||
                                   it->second.characterId != *place->characterId)) {
          if (it != state.end() && !place->move) continue;
          DepthState s;
          if (it != state.end()) s = it->second;
          s.characterId = *place->characterId;
          s.placedFrame = f;
          s.creation = place;
          if (it == state.end()) {
            s.matrix = {};
            s.colorTransform = {};
          }
          it = state.insert_or_assign(depth, s).first;
        } else if (it == state.end()) {
          continue;
        }
        DepthState& s = it->second;
        if (place->matrix) s.matrix = *place->matrix;
        if (place->colorTransform) s.colorTransform = *place->colorTransform;
        if (place->ratio) { s.ratio = *place->ratio; s.hasRatio = true; }
        if (place->name) s.name = place->name;
        if (place->clipDepth) s.clipDepth = scriptDepth(*place->clipDepth);
      } else if (auto* remove = std::get_if<swf::RemoveObject>(&tag)) {
        state.erase(scriptDepth(remove->depth));
      }
    }
  }

  // Drop timeline instances that the target frame does not have.
  std::vector<int32_t> drop;
  for (const auto& [depth, child] : children_) {
    if (!child->timelineOwned()) continue;
    auto it = state.find(depth);
    if (it == state.end() || it->second.characterId != child->characterId() ||
        it->second.placedFrame != child->placedFrame()) {
      drop.push_back(depth);
    }
  }
  for (int32_t depth : drop) removeChild(stage, depth);

  for (const auto& [depth, s] : state) {
    auto it = children_.find(depth);
    if (it != children_.end()) {
      DisplayObject& child = *it->second;
      if (!child.timelineOwned()) continue;
      if (!child.scriptTransformed()) {
        child.setMatrix(s.matrix);
        child.setColorTransform(s.colorTransform);
      }
      if (s.hasRatio) child.setRatio(s.ratio);
      child.setClipDepth(s.clipDepth);
      continue;
    }
    DisplayObjectPtr obj = instantiate(stage, s.characterId);
    if (!obj) continue;
    obj->setMatrix(s.matrix);
    obj->setColorTransform(s.colorTransform);
    if (s.hasRatio) obj->setRatio(s.ratio);
    obj->setClipDepth(s.clipDepth);
    obj->setName(s.name ? *s.name : stage.nextInstanceName());
    obj->timelineOwned_ = true;
    obj->placedFrame_ = s.placedFrame;
    if (auto* clip = obj->asClip(); clip && s.creation) clip->clipActions_ = s.creation->clipActions;
    addChild(stage, depth, obj);
  }
}

DisplayObject* MovieClip::childAtDepth(int32_t depth) const {
  auto it = children_.find(depth);
  return it == children_.end() ? nullptr : it->second.get();
}

DisplayObject* MovieClip::childByName(const std::string& name, bool caseSensitive) const {
  for (const auto& [depth, child] : children_) {
    if (caseSensitive ? child->name() == name : equalsIgnoreCase(child->name(), name))
      return child.get();
  }
  return nullptr;
}

void MovieClip::addChild(Stage& stage, int32_t depth, DisplayObjectPtr child) {
  removeChild(stage, depth);
  child->parent_ = this;
  child->owner_ = this;
  child->depth_ = depth;
  children_[depth] = child;
  child->placed(stage);
}

void MovieClip::removeChild(Stage& stage, int32_t depth) {
  auto it = children_.find(depth);
  if (it == children_.end()) return;
  DisplayObjectPtr child = it->second;
  children_.erase(it);
  child->unload(stage);
}

bool MovieClip::swapDepths(DisplayObject& child, int32_t depth) {
  if (child.parent_ != this) return false;
  int32_t from = child.depth_;
  if (from == depth) return true;
  DisplayObjectPtr self = children_[from];
  auto other = children_.find(depth);
  if (other != children_.end()) {
    DisplayObjectPtr moved = other->second;
    moved->depth_ = from;
    moved->timelineOwned_ = false;
    children_[from] = moved;
  } else {
    children_.erase(from);
  }
  self->depth_ = depth;
  self->timelineOwned_ = false;
  children_[depth] = self;
  return true;
}

int32_t MovieClip::nextHighestDepth() const {
  if (children_.empty()) return 0;
  int32_t highest = children_.rbegin()->first;
  if (highest == std::numeric_limits<int32_t>::max()) return highest;
  return std::max(0, highest + 1);
}

DisplayObjectPtr MovieClip::instantiate(Stage& stage, uint16_t characterId) const {
  (void)stage;
  if (!definition_ || !definition_->movie) return nullptr;
  const swf::Movie& movie = *definition_->movie;
  auto found = movie.dictionary.find(characterId);
  if (found == movie.dictionary.end()) return nullptr;
  const auto& def = definition_;
  return std::visit(
      [&](const auto& ptr) -> DisplayObjectPtr {
        using T = std::remove_const_t<typename std::decay_t<decltype(ptr)>::element_type>;
        if (!ptr) return nullptr;
        if constexpr (std::is_same_v<T, swf::Shape>) {
          return std::make_shared<ShapeInstance>(def, characterId, ptr);
        } else if constexpr (std::is_same_v<T, swf::MorphShape>) {
          return std::make_shared<MorphInstance>(def, characterId, ptr);
        } else if constexpr (std::is_same_v<T, swf::StaticText>) {
          return std::make_shared<StaticTextInstance>(def, characterId, ptr);
        } else if constexpr (std::is_same_v<T, swf::EditText>) {
          return std::make_shared<EditTextInstance>(def, characterId, ptr);
        } else if constexpr (std::is_same_v<T, swf::Button>) {
          return std::make_shared<ButtonInstance>(def, characterId, ptr);
        } else if constexpr (std::is_same_v<T, swf::Sprite>) {
          return std::make_shared<MovieClip>(def, characterId, &ptr->timeline);
        } else if constexpr (std::is_same_v<T, swf::Bitmap>) {
          return std::make_shared<BitmapInstance>(def, characterId, ptr);
        } else {
          return nullptr;  // fonts and sounds are not placeable
        }
      },
      found->second);
}

uint32_t MovieClip::clipActionEvents() const {
  uint32_t events = 0;
  for (const auto& a : clipActions_) events |= a.events;
  return events;
}

swf::Rect MovieClip::localBounds() const {
  swf::Rect r = emptyRect();
  if (auto shape = drawing_.shape()) r = shape->bounds;
  for (const auto& [depth, child] : children_) {
    if (auto* clip = child->asClip(); clip && clip->isScriptMask) continue;
    r = unite(r, transformRect(child->matrix(), child->localBounds()));
  }
  return r;
}

bool MovieClip::hitTestLocal(Point p, bool shapeExact) const {
  if (auto shape = drawing_.shape()) {
    if (shapeExact ? hitTestShape(*shape, p) : contains(shape->bounds, p)) return true;
  }
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    const DisplayObject& child = *it->second;
    if (child.clipDepth() != 0) continue;
    if (shapeExact && !child.visible()) continue;
    auto inv = invert(child.matrix());
    if (!inv) continue;
    if (child.hitTestLocal(apply(*inv, p), shapeExact)) return true;
  }
  return false;
}

}  // namespace kov::display
