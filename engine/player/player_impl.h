// The state behind the Player facade, shared by its parts (clock, input, scripts, rendering).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/movie_definition.h"
#include "display/stage.h"
#include "player/player.h"
#include "render/text_layout.h"
#include "render/shape_paths.h"
#include "sound/decoder.h"
#include "swf/movie_stream.h"

namespace kov::player {

class Scripts;

// Where a pending load goes, and what has arrived of it.
struct PendingLoad {
  enum class Kind : uint8_t { Level, Clip, Variables, Library };
  Kind kind = Kind::Level;
  int level = 0;
  std::weak_ptr<display::DisplayObject> clip;
  std::string url;
  // Level and Clip loads: the movie as it is read, and its definition once it is on the stage.
  std::shared_ptr<swf::MovieStream> stream;
  std::shared_ptr<display::MovieDefinition> definition;
  // Variables and Library loads: everything received.
  std::vector<uint8_t> bytes;
  // Asked for by a script (loadMovie, getURL to a level): into level 0 it keeps the script
  // machine, as the host's own loads do not.
  bool byScript = false;
  // The transfer ended (finishLoad, with its `ok`) while scripts ran; it completes at the next
  // safe point.
  std::optional<bool> transferEnded;
};

struct Player::Impl : display::StageListener {
  explicit Impl(Host& host);
  ~Impl() override;

  // StageListener
  void instanceCreated(display::DisplayObject& object) override;
  void instanceRemoved(display::DisplayObject& object) override;
  void startSound(const display::MovieDefinition& movie, const swf::StartSound& sound) override;
  void backgroundChanged(const display::MovieDefinition& movie, swf::Rgba color) override;
  void streamBlock(display::MovieClip& clip, const swf::SoundStreamBlock& block) override;

  // Reads what arrived of the movie load `id` and puts the movie on the stage once its first
  // frame is in. Scripts may run (and start or drop loads). Without `mayStart` (scripts are
  // running) a movie ready to start, or a failed one, waits for the next safe point.
  Player::LoadProgress advanceMovieLoad(uint32_t id, bool mayStart = true);
  // The rest of Player::finishLoad, at a safe point.
  Player::LoadProgress finishLoadNow(uint32_t id, bool ok);
  void deferLoad(uint32_t id);
  // Completes the loads answered while scripts ran, in the order they were answered; loads
  // answered meanwhile wait for the next safe point. Returns true when any load was handled.
  bool drainDeferredLoads();

  // Held by every Player entry point that may run scripts or call the host. While one is held
  // the host's load answers wait; the outermost one's end is a safe point that completes them.
  struct Entry {
    explicit Entry(Impl& impl) : impl(impl) { ++impl.entryDepth; }
    ~Entry() {
      if (--impl.entryDepth == 0) impl.drainDeferredLoads();
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    Impl& impl;
  };
  bool insideEntry() const { return entryDepth > 0; }
  // Puts the definition of load `id` into its level or clip; false when the clip is gone.
  bool startMovie(uint32_t id, const PendingLoad& load, std::shared_ptr<display::MovieDefinition> def);
  // Delivers a finished Variables or Library load.
  void finishDataLoad(uint32_t requestId, PendingLoad load, bool ok);
  // Returns the request id given to the host.
  uint32_t requestLoad(PendingLoad load, const std::string& url,
                       const std::optional<std::string>& post = std::nullopt);
  // Resolves a URL against the base (setBase) or the level-0 movie's own URL.
  std::string resolveUrl(const std::string& url) const;
  // One frame: enterFrame, timelines, scripts, text field bindings.
  void runFrame();
  // Runs every queued script (and the scripts they queue).
  void runQueue();
  display::MovieClip* root() const { return stage.level(0); }
  display::MovieClip* resolveClip(const std::u16string& target) const;
  swf::Matrix stageToPixels() const;
  display::Point pixelsToStage(double x, double y) const;
  void reportError(const std::string& message);

  // ---- input ----
  display::DisplayObject* interactiveAt(display::Point stagePoint);
  void setHover(display::DisplayObject* object);
  void buttonTransition(display::DisplayObject& object, uint16_t condition, uint32_t event);
  void broadcastClipEvent(uint32_t event, uint8_t keyCode = 0);

  Host& host;
  display::Stage stage;
  std::unique_ptr<Scripts> scripts;
  std::shared_ptr<display::MovieDefinition> level0;
  std::string lastError;
  std::u16string flashVars;
  std::string base;
  std::optional<uint32_t> backgroundOverride;
  swf::Rgba background{255, 255, 255, 255};

  double timeMs = 0;
  double nextFrameMs = 0;
  double frameMs = 1000.0 / 12;
  bool loop = true;

  int viewportWidth = 0, viewportHeight = 0;
  ScaleMode scaleMode = ScaleMode::ShowAll;
  uint8_t align = 0;
  std::optional<TwipsRect> zoomRect;  // nothing = the whole stage
  Quality quality = Quality::High;
  render::ShapeCache shapeCache;
  std::unique_ptr<render::TextLayouter> textLayouter;
  std::map<const swf::Sound*, std::shared_ptr<const PcmBuffer>> decodedSounds;
  // Sound streams by timeline: the decoder and the host channel its blocks play on.
  struct Stream {
    std::unique_ptr<sound::StreamDecoder> decoder;
    uint32_t channel = 0;
  };
  std::map<const swf::Timeline*, Stream> streams;
  render::TextLayouter& text();

  uint32_t nextRequestId = 1;
  std::map<uint32_t, PendingLoad> pendingLoads;
  int entryDepth = 0;
  std::vector<uint32_t> deferredLoads;

  // Mouse state in stage twips.
  display::Point mouse;
  bool mouseDown = false;
  bool mouseInside = false;
  std::weak_ptr<display::DisplayObject> hover;
  std::weak_ptr<display::DisplayObject> pressed;
  std::weak_ptr<display::DisplayObject> focus;  // text field with keyboard focus
  std::weak_ptr<display::DisplayObject> dragged;
  display::Point dragOffset;
  bool dragLockCenter = false;
  std::optional<swf::Rect> dragConstraint;
  std::map<uint32_t, bool> keysDown;
  uint32_t lastKeyCode = 0;
  char32_t lastChar = 0;
  std::u16string pendingReply;  // setReturnValue during a flashCall
  bool inFlashCall = false;
};

}  // namespace kov::player
