// A movie clip: a container of depth-ordered children driven by its own timeline (the root
// of a level, a sprite instance, or an empty clip made by a script).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/display_object.h"
#include "display/drawing.h"
#include "display/events.h"

namespace kov::display {

class MovieClip : public DisplayObject {
 public:
  // `timeline` belongs to `definition`'s movie (its root timeline or a sprite's); nullptr for
  // an empty clip.
  MovieClip(std::shared_ptr<MovieDefinition> definition, uint16_t characterId,
            const swf::Timeline* timeline);
  ~MovieClip() override;

  // ---- Timeline ----
  uint32_t currentFrame() const { return currentFrame_; }  // zero-based
  // While the movie's bytes still arrive, a root timeline has the frame count of the file's
  // header and the frames loaded so far; it waits on its last loaded frame for the next.
  uint32_t totalFrames() const;
  uint32_t framesLoaded() const;
  bool stillLoading() const;
  bool playing() const { return playing_; }
  void play() { playing_ = true; }
  void stop() { playing_ = false; }
  // Advances one frame when playing (wrapping to the first frame after the last).
  void advance(Stage& stage);
  // Goes to `frame` (zero-based, clamped to the last frame). Returns false for an empty
  // timeline. Actions of the reached frame are queued; going backwards rebuilds the display
  // list from the first frame, keeping the instances that persist.
  bool gotoFrame(Stage& stage, uint32_t frame, bool thenPlay);
  // Frame of a label (case-insensitive below version 7... and always for players' lookups).
  std::optional<uint32_t> findLabel(const std::string& label) const;
  // The label of the current frame or of the nearest labelled frame before it; empty = none.
  std::string currentLabel() const;
  // Queues the DoAction blocks of `frame` without moving the playhead (call / TCallFrame).
  bool queueFrameActions(Stage& stage, uint32_t frame);
  const swf::Timeline* timeline() const { return timeline_; }

  // ---- Children ----
  const std::map<int32_t, DisplayObjectPtr>& children() const { return children_; }
  DisplayObject* childAtDepth(int32_t depth) const;
  // Named child; `caseSensitive` per the movie's version.
  DisplayObject* childByName(const std::string& name, bool caseSensitive) const;
  // Places `child` at `depth`, unloading what was there.
  void addChild(Stage& stage, int32_t depth, DisplayObjectPtr child);
  void removeChild(Stage& stage, int32_t depth);
  // Exchanges the depths of `child` and whatever is at `depth` (possibly nothing).
  bool swapDepths(DisplayObject& child, int32_t depth);
  int32_t nextHighestDepth() const;
  // Instances a character of this clip's movie by id; nullptr for an unknown id.
  DisplayObjectPtr instantiate(Stage& stage, uint16_t characterId) const;

  // ---- Scripted content ----
  Drawing& drawing() { return drawing_; }
  const Drawing& drawing() const { return drawing_; }
  std::vector<swf::ClipAction>& clipActions() { return clipActions_; }
  const std::vector<swf::ClipAction>& clipActions() const { return clipActions_; }
  // Events this clip has onClipEvent/on handlers for.
  uint32_t clipActionEvents() const;

  // The clip masking this one (setMask); nullptr = none.
  std::weak_ptr<DisplayObject> scriptMask;
  // Whether this clip is the mask of another (then it does not draw itself).
  bool isScriptMask = false;

  bool enabled = true;
  bool useHandCursor = true;
  bool lockRoot = false;
  std::optional<bool> tabEnabled;
  // The level this clip is the root of, or -1.
  int level = -1;

  swf::Rect localBounds() const override;
  bool hitTestLocal(Point p, bool shapeExact) const override;
  void placed(Stage& stage) override;
  void unload(Stage& stage) override;

 private:
  struct DepthState;
  void runFrameTags(Stage& stage, uint32_t frame, bool queueActions);
  void applyPlace(Stage& stage, const swf::PlaceObject& place, uint32_t frame);
  void queueInitActions(Stage& stage, uint32_t frame);
  void rebuildTo(Stage& stage, uint32_t frame);

  const swf::Timeline* timeline_ = nullptr;
  uint32_t currentFrame_ = 0;
  bool playing_ = true;
  bool entered_ = false;
  std::map<int32_t, DisplayObjectPtr> children_;
  Drawing drawing_;
  std::vector<swf::ClipAction> clipActions_;
};

using MovieClipPtr = std::shared_ptr<MovieClip>;

}  // namespace kov::display
