#include "player/player.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "display/button.h"
#include "display/edit_text.h"
#include "display/movie_definition.h"
#include "display/utf.h"
#include "player/player_impl.h"
#include "player/render_pass.h"
#include "player/scripts.h"
#include "player/stage_transform.h"
#include "render/renderer.h"
#include "sound/decoder.h"
#include "swf/reader.h"

namespace kov::player {

using display::toUtf8;

// Made by the script side (scripts.cpp): the VM for a movie of `version`.
std::unique_ptr<Scripts> makeScripts(Player::Impl& impl, int version);

namespace {

// Frame rates below this (including 0, "as fast as possible" in the file) run at it.
constexpr double kMinFrameRate = 1.0;
constexpr double kMaxFrameRate = 120.0;

// Button key codes of SWF key-press conditions for the special keys (others: the character).
uint8_t swfKeyCode(uint32_t vk, char32_t ch) {
  switch (vk) {
    case 0x25: return 1;   // left
    case 0x27: return 2;   // right
    case 0x24: return 3;   // home
    case 0x23: return 4;   // end
    case 0x2D: return 5;   // insert
    case 0x2E: return 6;   // delete
    case 0x08: return 8;   // backspace
    case 0x0D: return 13;  // enter
    case 0x26: return 14;  // up
    case 0x28: return 15;  // down
    case 0x21: return 16;  // page up
    case 0x22: return 17;  // page down
    case 0x09: return 18;  // tab
    case 0x1B: return 19;  // escape
    default: return ch >= 32 && ch < 127 ? uint8_t(ch) : 0;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Impl

Player::Impl::Impl(Host& h) : host(h), stage(this) {}

Player::Impl::~Impl() {
  stage.setListener(nullptr);
  stage.unloadAll();
  stage.queue().clear();
  scripts.reset();
}

void Player::Impl::instanceCreated(display::DisplayObject& object) {
  if (scripts) scripts->instanceCreated(object);
}

void Player::Impl::instanceRemoved(display::DisplayObject& object) {
  if (scripts) scripts->instanceRemoved(object);
}

void Player::Impl::startSound(const display::MovieDefinition& movie, const swf::StartSound& start) {
  if (!movie.movie) return;
  uint32_t channel = 0x10000u + start.soundId;  // event sounds: one channel per sound
  if (start.info.syncStop) {
    host.stopSound(channel);
    return;
  }
  auto sound = movie.movie->find<swf::Sound>(start.soundId);
  if (!sound) return;
  auto& cached = decodedSounds[sound.get()];
  if (!cached) {
    sound::DecodeResult decoded = sound::decodeSound(*sound);
    if (!decoded.error.empty()) reportError("sound " + std::to_string(start.soundId) + ": " + decoded.error);
    if (!decoded.pcm) return;
    cached = decoded.pcm;
  }
  sound::PreparedSound prepared = sound::applySoundInfo(cached, start.info);
  if (prepared.pcm) host.playSound(channel, prepared.pcm, std::max<uint32_t>(1, prepared.loops));
}

void Player::Impl::streamBlock(display::MovieClip& clip, const swf::SoundStreamBlock& block) {
  const swf::Timeline* timeline = clip.timeline();
  if (!timeline || !timeline->streamHead || !block.data) return;
  Stream& stream = streams[timeline];
  if (!stream.decoder) {
    stream.decoder = std::make_unique<sound::StreamDecoder>(*timeline->streamHead);
    stream.channel = 0x20000u + uint32_t(streams.size());
  }
  PcmBuffer pcm = stream.decoder->decodeBlock(*block.data);
  if (!stream.decoder->lastError().empty()) reportError("sound stream: " + stream.decoder->lastError());
  if (pcm.samples.empty()) return;
  host.queueSound(stream.channel, std::make_shared<PcmBuffer>(std::move(pcm)));
}

void Player::Impl::backgroundChanged(const display::MovieDefinition& movie, swf::Rgba color) {
  if (&movie == level0.get()) background = color;
}

render::TextLayouter& Player::Impl::text() {
  if (!textLayouter) {
    // Embedded fonts by face name come from the level-0 movie.
    auto lookup = [this](const std::u16string& face, bool bold, bool italic) -> std::shared_ptr<const swf::Font> {
      if (!level0 || !level0->movie) return nullptr;
      std::string name = toUtf8(face);
      std::shared_ptr<const swf::Font> fallback;
      for (const auto& [id, def] : level0->movie->dictionary) {
        auto* font = std::get_if<std::shared_ptr<const swf::Font>>(&def);
        if (!font || !*font || (*font)->name != name || (*font)->glyphs.empty()) continue;
        if ((*font)->bold == bold && (*font)->italic == italic) return *font;
        fallback = *font;
      }
      return fallback;
    };
    textLayouter = std::make_unique<render::TextLayouter>(host.fonts(), lookup);
  }
  return *textLayouter;
}

void Player::Impl::reportError(const std::string& message) { host.error(message); }

namespace {

bool isMovieLoad(const PendingLoad& load) {
  return load.kind == PendingLoad::Kind::Level || load.kind == PendingLoad::Kind::Clip;
}

uint32_t clampBytes(uint64_t n) { return static_cast<uint32_t>(std::min<uint64_t>(n, UINT32_MAX)); }

// Byte counts of a definition: the file length in the header is the total; a movie read to
// its End counts as wholly loaded.
void updateByteCounts(display::MovieDefinition& def, const swf::MovieStream& stream) {
  uint64_t loaded = stream.bytesLoaded();
  uint64_t total = std::max<uint64_t>(def.movie->header.fileLength, loaded);
  if (!def.movie->loading && !def.movie->partial && stream.error().empty()) loaded = total;
  def.bytesLoaded = clampBytes(loaded);
  def.bytesTotal = clampBytes(total);
}

}  // namespace

bool Player::Impl::startMovie(uint32_t id, const PendingLoad& load,
                              std::shared_ptr<display::MovieDefinition> def) {
  std::shared_ptr<display::DisplayObject> clip;
  int level = load.level;
  if (load.kind == PendingLoad::Kind::Clip) {
    clip = load.clip.lock();
    if (!clip || clip->removed()) return false;
  }
  lastError.clear();
  if (clip && clip->parent()) {
    // loadMovie into a clip: a new root timeline of the loaded movie takes its place.
    display::MovieClip* parent = clip->parent();
    auto replacement = std::make_shared<display::MovieClip>(def, 0, &def->movie->timeline);
    replacement->setName(clip->name());
    replacement->setMatrix(clip->matrix());
    replacement->setColorTransform(clip->colorTransform());
    replacement->releaseFromTimeline();
    parent->addChild(stage, clip->depth(), replacement);
    runQueue();
    return true;
  }
  if (clip && clip->asClip() && clip->asClip()->level >= 0) level = clip->asClip()->level;
  // An older load of the same level that has not started yet would replace this movie later.
  for (auto it = pendingLoads.begin(); it != pendingLoads.end();) {
    bool older = it->first < id && isMovieLoad(it->second) && !it->second.definition &&
                 it->second.kind == PendingLoad::Kind::Level && it->second.level == level;
    it = older ? pendingLoads.erase(it) : std::next(it);
  }

  const swf::Movie& movie = *def->movie;
  if (level == 0) {
    // A script's load keeps the script machine and the clock; the host's starts both afresh.
    bool keepScripts = load.byScript && scripts != nullptr;
    stage.unloadAll();
    runQueue();
    stage.queue().clear();
    if (!keepScripts) scripts.reset();
    decodedSounds.clear();
    streams.clear();
    textLayouter.reset();
    zoomRect.reset();
    level0 = def;
    background = movie.backgroundColor;
    double rate = movie.header.frameRate;
    rate = std::clamp(rate, kMinFrameRate, kMaxFrameRate);
    frameMs = 1000.0 / rate;
    if (keepScripts) {
      nextFrameMs = timeMs + frameMs;
      scripts->levelZeroReplaced();
    } else {
      timeMs = 0;
      nextFrameMs = frameMs;
      scripts = makeScripts(*this, movie.header.version);
    }
  }
  auto root = stage.loadLevel(level, def);
  if (level == 0 && scripts && !flashVars.empty()) scripts->setClipVariables(*root, toUtf8(flashVars));
  runQueue();
  return true;
}

Player::LoadProgress Player::Impl::advanceMovieLoad(uint32_t id, bool mayStart) {
  Player::LoadProgress progress;
  auto it = pendingLoads.find(id);
  if (it == pendingLoads.end()) return progress;
  std::shared_ptr<swf::MovieStream> stream = it->second.stream;
  std::string url = it->second.url;
  std::shared_ptr<swf::Movie> movie = stream->movie();
  bool failed = !it->second.definition && !stream->error().empty();
  bool ready = !it->second.definition && movie && (!movie->timeline.frames.empty() || stream->ended());
  bool deferred = !mayStart && (failed || ready);
  if (deferred) {
    deferLoad(id);
    failed = ready = false;
  }
  if (failed) {
    pendingLoads.erase(it);
    lastError = stream->error();
    reportError("cannot load " + (url.empty() ? std::string("movie") : url) + ": " + lastError);
    progress.finished = true;
    return progress;
  }
  if (ready) {
    auto def = std::make_shared<display::MovieDefinition>();
    def->movie = movie;
    def->url = url;
    updateByteCounts(*def, *stream);
    it->second.definition = def;
    PendingLoad load = it->second;
    bool started = startMovie(id, load, def);
    it = pendingLoads.find(id);
    if (!started && it != pendingLoads.end()) pendingLoads.erase(it);
    if (!started || it == pendingLoads.end()) {
      progress.started = started;
      progress.finished = true;
      return progress;
    }
  }
  progress.accepted = !deferred || stream->error().empty();
  progress.deferred = deferred;
  progress.started = it->second.definition != nullptr;
  if (movie) progress.framesLoaded = clampBytes(movie->timeline.frames.size());
  progress.bytesLoaded = clampBytes(stream->bytesLoaded());
  progress.bytesTotal = movie ? std::max(movie->header.fileLength, progress.bytesLoaded) : 0;
  if (auto& def = it->second.definition) {
    updateByteCounts(*def, *stream);
    progress.bytesLoaded = def->bytesLoaded;
    progress.bytesTotal = def->bytesTotal;
  }
  return progress;
}

void Player::Impl::finishDataLoad(uint32_t requestId, PendingLoad load, bool ok) {
  if (load.kind == PendingLoad::Kind::Library) {
    if (scripts)
      scripts->deliverLoad(requestId, ok ? std::optional<std::vector<uint8_t>>(std::move(load.bytes)) : std::nullopt);
    runQueue();
    return;
  }
  if (!ok) {
    lastError = "cannot load " + load.url;
    reportError(lastError);
    return;
  }
  auto clip = load.clip.lock();
  if (clip && !clip->removed() && clip->asClip() && scripts) {
    scripts->setClipVariables(*clip->asClip(), std::string(load.bytes.begin(), load.bytes.end()));
    stage.queueEvent(*clip, display::EventData);
    runQueue();
  }
}

uint32_t Player::Impl::requestLoad(PendingLoad load, const std::string& url,
                                   const std::optional<std::string>& post) {
  uint32_t id = nextRequestId++;
  std::string resolved = resolveUrl(url);
  load.url = resolved;
  if (isMovieLoad(load)) load.stream = std::make_shared<swf::MovieStream>();
  pendingLoads[id] = std::move(load);
  host.loadUrl(id, resolved, post);
  return id;
}

std::string Player::Impl::resolveUrl(const std::string& url) const {
  // Absolute: a scheme ("http:", "file:") or a rooted path.
  size_t colon = url.find(':');
  size_t slash = url.find('/');
  if ((colon != std::string::npos && (slash == std::string::npos || colon < slash)) ||
      (!url.empty() && (url[0] == '/' || url[0] == '\\')))
    return url;
  std::string from = !base.empty() ? base : (level0 ? level0->url : std::string());
  if (from.empty()) return url;
  if (!base.empty() && from.back() != '/' && from.back() != '\\') from += '/';
  size_t cut = from.find_last_of("/\\");
  return cut == std::string::npos ? url : from.substr(0, cut + 1) + url;
}

void Player::Impl::runQueue() {
  // Scripts may queue more; a bounded number of rounds keeps a runaway chain from hanging.
  size_t budget = 1u << 20;
  auto& queue = stage.queue();
  while (!queue.empty() && budget-- > 0) {
    display::PendingAction action = std::move(queue.front());
    queue.pop_front();
    if (!action.target) continue;
    bool dead = action.target->removed() && action.event != display::EventUnload;
    if (dead) continue;
    if (scripts) scripts->run(action);
  }
  if (!queue.empty()) {
    queue.clear();
    reportError("too many queued scripts; the rest of this frame's scripts were dropped");
  }
  if (scripts && budget != (1u << 20)) scripts->syncTextVariables();
}

void Player::Impl::runFrame() {
  if (auto* target = dragged.lock().get()) {
    display::Point p = mouse;
    if (!dragLockCenter) { p.x += dragOffset.x; p.y += dragOffset.y; }
    if (auto* parent = target->owner()) {
      if (auto inv = display::invert(parent->matrixToStage())) p = display::apply(*inv, p);
    }
    if (dragConstraint) {
      p.x = std::clamp(p.x, double(dragConstraint->xMin), double(std::max(dragConstraint->xMin, dragConstraint->xMax)));
      p.y = std::clamp(p.y, double(dragConstraint->yMin), double(std::max(dragConstraint->yMin, dragConstraint->yMax)));
    }
    swf::Matrix m = target->matrix();
    m.tx = p.x;
    m.ty = p.y;
    target->setMatrix(m);
    target->markScriptTransformed();
  }
  // Without looping the root timeline holds on its last frame.
  if (auto* r = root(); r && !loop && r->currentFrame() + 1 >= r->totalFrames()) r->stop();
  stage.tick();
  runQueue();
  if (scripts) scripts->afterFrame(timeMs);
  runQueue();
  shapeCache.prune();
}

display::MovieClip* Player::Impl::resolveClip(const std::u16string& target) const {
  std::string path = toUtf8(target);
  display::MovieClip* clip = nullptr;
  size_t pos = 0;
  auto next = [&](std::string& part) {
    while (pos < path.size() && (path[pos] == '/' || path[pos] == '.')) ++pos;
    size_t end = path.find_first_of("/.", pos);
    if (end == std::string::npos) end = path.size();
    part = path.substr(pos, end - pos);
    pos = end;
    return !part.empty();
  };
  std::string part;
  if (path.rfind("_level", 0) == 0) {
    next(part);
    int n = std::atoi(part.c_str() + 6);
    clip = stage.level(n);
  } else {
    clip = stage.level(0);
    if (path.rfind("_root", 0) == 0) next(part);
  }
  while (clip && next(part)) {
    if (part == "_parent") {
      clip = clip->parent();
      continue;
    }
    bool caseSensitive = clip->definition() && clip->definition()->version() >= 7;
    display::DisplayObject* child = clip->childByName(part, caseSensitive);
    clip = child ? child->asClip() : nullptr;
  }
  return clip;
}

swf::Matrix Player::Impl::stageToPixels() const {
  if (!level0) return swf::Matrix{1.0 / 20, 0, 0, 1.0 / 20, 0, 0};
  swf::Rect shown = level0->movie->header.frameSize;
  if (zoomRect) shown = {zoomRect->left, zoomRect->right, zoomRect->top, zoomRect->bottom};
  return stageToViewport(shown, viewportWidth, viewportHeight, scaleMode, align);
}

display::Point Player::Impl::pixelsToStage(double x, double y) const {
  auto inv = display::invert(stageToPixels());
  return inv ? display::apply(*inv, {x, y}) : display::Point{x * 20, y * 20};
}

// ---------------------------------------------------------------------------------------------
// Input

namespace {

bool takesMouse(display::DisplayObject& obj, Scripts* scripts) {
  if (obj.kind() == display::DisplayObject::Kind::Button)
    return static_cast<display::ButtonInstance&>(obj).enabled;
  if (auto* clip = obj.asClip()) {
    if (!clip->enabled) return false;
    if (clip->clipActionEvents() & display::kButtonEvents) return true;
    return scripts && scripts->hasButtonHandlers(obj);
  }
  return false;
}

// The topmost object under `p` (in `obj`'s parent space) that takes mouse clicks.
display::DisplayObject* findInteractive(display::DisplayObject& obj, display::Point p, Scripts* scripts) {
  if (!obj.visible() || obj.removed()) return nullptr;
  auto inv = display::invert(obj.matrix());
  if (!inv) return nullptr;
  display::Point local = display::apply(*inv, p);
  if (obj.kind() == display::DisplayObject::Kind::Button) {
    return takesMouse(obj, scripts) && obj.hitTestLocal(local, true) ? &obj : nullptr;
  }
  auto* clip = obj.asClip();
  if (!clip) return nullptr;
  if (takesMouse(obj, scripts)) return obj.hitTestLocal(local, true) ? &obj : nullptr;
  const auto& kids = clip->children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    if (it->second->clipDepth() != 0) continue;
    if (auto* hit = findInteractive(*it->second, local, scripts)) return hit;
  }
  return nullptr;
}

}  // namespace

display::DisplayObject* Player::Impl::interactiveAt(display::Point p) {
  const auto& levels = stage.levels();
  for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
    if (auto* hit = findInteractive(*it->second, p, scripts.get())) return hit;
  }
  return nullptr;
}

void Player::Impl::buttonTransition(display::DisplayObject& object, uint16_t condition, uint32_t event) {
  if (object.kind() == display::DisplayObject::Kind::Button) {
    auto& button = static_cast<display::ButtonInstance&>(object);
    button.queueConditionActions(stage, condition);
    using S = display::ButtonInstance::State;
    S state = S::Up;
    if (condition == display::CondIdleToOverUp || condition == display::CondOverDownToOverUp ||
        condition == display::CondOutDownToIdle)
      state = condition == display::CondOutDownToIdle ? S::Up : S::Over;
    if (condition == display::CondOverUpToOverDown || condition == display::CondOutDownToOverDown ||
        condition == display::CondIdleToOverDown)
      state = S::Down;
    if (condition == display::CondOverDownToOutDown) state = S::Over;
    button.setState(stage, state);
  }
  stage.queueEvent(object, event);
}

void Player::Impl::setHover(display::DisplayObject* object) {
  auto current = hover.lock();
  if (current.get() == object) return;
  auto pressedNow = pressed.lock();
  if (current && !current->removed()) {
    if (mouseDown && current == pressedNow) {
      buttonTransition(*current, display::CondOverDownToOutDown, display::EventDragOut);
    } else if (!mouseDown) {
      buttonTransition(*current, display::CondOverUpToIdle, display::EventRollOut);
    }
  }
  hover = object ? object->weak_from_this() : std::weak_ptr<display::DisplayObject>{};
  if (object) {
    if (mouseDown && pressedNow.get() == object) {
      buttonTransition(*object, display::CondOutDownToOverDown, display::EventDragOver);
    } else if (!mouseDown) {
      buttonTransition(*object, display::CondIdleToOverUp, display::EventRollOver);
    }
  }
}

void Player::Impl::broadcastClipEvent(uint32_t event, uint8_t keyCode) {
  std::vector<display::MovieClipPtr> clips;
  stage.forEachClip([&](display::MovieClip& clip) {
    clips.push_back(std::static_pointer_cast<display::MovieClip>(clip.shared_from_this()));
  });
  for (auto& clip : clips) stage.queueEvent(*clip, event, keyCode);
}

// ---------------------------------------------------------------------------------------------
// Player

Player::Player(Host& host) : impl_(std::make_unique<Impl>(host)) {}
Player::~Player() = default;

bool Player::loadMovie(const std::vector<uint8_t>& bytes, const std::string& url, int level) {
  uint32_t id = beginLoad(url, level);
  appendLoad(id, bytes.data(), bytes.size());
  LoadProgress progress = finishLoad(id, true);
  return progress.started || (progress.deferred && progress.accepted);
}

void Player::loadMovieUrl(const std::string& url, int level) {
  Impl::Entry entry(*impl_);
  PendingLoad load;
  load.level = std::max(level, 0);
  impl_->requestLoad(load, url);
}

void Player::completeLoad(uint32_t requestId, std::optional<std::vector<uint8_t>> bytes) {
  Impl::Entry entry(*impl_);
  if (bytes) appendLoad(requestId, bytes->data(), bytes->size());
  finishLoad(requestId, bytes.has_value());
}

uint32_t Player::beginLoad(const std::string& url, int level) {
  PendingLoad load;
  load.level = std::max(level, 0);
  load.url = url;
  load.stream = std::make_shared<swf::MovieStream>();
  uint32_t id = impl_->nextRequestId++;
  impl_->pendingLoads[id] = std::move(load);
  return id;
}

Player::LoadProgress Player::appendLoad(uint32_t id, const uint8_t* data, size_t size) {
  auto it = impl_->pendingLoads.find(id);
  if (it == impl_->pendingLoads.end() || it->second.transferEnded) return {};
  PendingLoad& load = it->second;
  if (!isMovieLoad(load)) {
    if (data) load.bytes.insert(load.bytes.end(), data, data + size);
    LoadProgress progress;
    progress.accepted = true;
    progress.bytesLoaded = clampBytes(load.bytes.size());
    return progress;
  }
  if (data && size > 0) load.stream->append(data, size);
  bool mayStart = !impl_->insideEntry();
  Impl::Entry entry(*impl_);
  return impl_->advanceMovieLoad(id, mayStart);
}

Player::LoadProgress Player::finishLoad(uint32_t id, bool ok) {
  auto it = impl_->pendingLoads.find(id);
  if (it == impl_->pendingLoads.end() || it->second.transferEnded) return {};
  if (impl_->insideEntry()) {
    // Scripts are running: the load completes at the next safe point.
    PendingLoad& load = it->second;
    load.transferEnded = ok;
    impl_->deferLoad(id);
    LoadProgress progress;
    progress.finished = true;
    progress.deferred = true;
    if (isMovieLoad(load)) {
      progress.accepted = load.stream->error().empty() && (ok || load.stream->bytesLoaded() > 0);
      progress.started = load.definition != nullptr;
      progress.bytesLoaded = clampBytes(load.stream->bytesLoaded());
    } else {
      progress.accepted = true;
      progress.bytesLoaded = clampBytes(load.bytes.size());
    }
    return progress;
  }
  Impl::Entry entry(*impl_);
  return impl_->finishLoadNow(id, ok);
}

Player::LoadProgress Player::Impl::finishLoadNow(uint32_t id, bool ok) {
  auto it = pendingLoads.find(id);
  if (it == pendingLoads.end()) return {};
  LoadProgress progress;
  progress.finished = true;
  if (!isMovieLoad(it->second) || (!ok && it->second.stream->bytesLoaded() == 0)) {
    PendingLoad load = std::move(it->second);
    pendingLoads.erase(it);
    finishDataLoad(id, std::move(load), ok);
    return progress;
  }
  std::shared_ptr<swf::MovieStream> stream = it->second.stream;
  std::string url = it->second.url;
  stream->finish();
  progress = advanceMovieLoad(id);
  progress.finished = true;
  it = pendingLoads.find(id);
  if (it == pendingLoads.end()) return progress;
  pendingLoads.erase(it);
  if (auto movie = stream->movie()) {
    if (!stream->error().empty())
      reportError("movie " + url + " is incomplete: " + stream->error());
    else if (movie->partial)
      reportError("movie " + url + " is incomplete: " + movie->partialReason);
  }
  return progress;
}

void Player::Impl::deferLoad(uint32_t id) {
  if (std::find(deferredLoads.begin(), deferredLoads.end(), id) == deferredLoads.end())
    deferredLoads.push_back(id);
}

bool Player::Impl::drainDeferredLoads() {
  if (deferredLoads.empty()) return false;
  std::vector<uint32_t> due = std::exchange(deferredLoads, {});
  ++entryDepth;  // not an Entry: its end would drain what these loads' scripts answer
  for (uint32_t id : due) {
    auto it = pendingLoads.find(id);
    if (it == pendingLoads.end()) continue;
    if (auto ended = it->second.transferEnded) {
      finishLoadNow(id, *ended);
    } else {
      advanceMovieLoad(id);
    }
  }
  --entryDepth;
  return true;
}

void Player::cancelLoad(uint32_t id) {
  auto it = impl_->pendingLoads.find(id);
  if (it == impl_->pendingLoads.end()) return;
  std::shared_ptr<swf::MovieStream> stream = it->second.stream;
  std::shared_ptr<display::MovieDefinition> def = it->second.definition;
  impl_->pendingLoads.erase(it);
  if (stream && def) {
    stream->finish();
    updateByteCounts(*def, *stream);
  }
}

const std::string& Player::lastError() const { return impl_->lastError; }
bool Player::hasMovie() const { return impl_->level0 != nullptr && impl_->root() != nullptr; }
uint8_t Player::swfVersion() const { return impl_->level0 ? impl_->level0->version() : 0; }
double Player::frameRate() const {
  return impl_->level0 ? impl_->level0->movie->header.frameRate : 0;
}
int32_t Player::stageWidthTwips() const {
  if (!impl_->level0) return 0;
  const auto& r = impl_->level0->movie->header.frameSize;
  return r.xMax - r.xMin;
}
int32_t Player::stageHeightTwips() const {
  if (!impl_->level0) return 0;
  const auto& r = impl_->level0->movie->header.frameSize;
  return r.yMax - r.yMin;
}
uint32_t Player::backgroundRgb() const {
  if (impl_->backgroundOverride) return *impl_->backgroundOverride;
  const auto& c = impl_->background;
  return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
}
void Player::setBackgroundRgb(std::optional<uint32_t> rgb) { impl_->backgroundOverride = rgb; }
void Player::setFlashVars(const std::u16string& query) { impl_->flashVars = query; }
void Player::setBase(const std::string& base) { impl_->base = base; }

bool Player::advance(double ms) {
  auto& d = *impl_;
  Impl::Entry entry(d);
  bool outermost = d.entryDepth == 1;
  bool changed = outermost && d.drainDeferredLoads();
  if (!hasMovie() || !(ms > 0)) return changed;
  double remaining = ms;
  // Frames due within `ms`; loads answered during a frame take effect before the next one (a
  // level-0 load may restart the clock).
  while (true) {
    if (outermost && d.drainDeferredLoads()) changed = true;
    if (!hasMovie()) return changed;
    double step = std::max(0.0, d.nextFrameMs - d.timeMs);
    if (step > remaining) break;
    remaining -= step;
    d.timeMs = d.nextFrameMs;
    d.runFrame();
    d.nextFrameMs += d.frameMs;
    changed = true;
  }
  d.timeMs += remaining;
  if (d.scripts) {
    d.scripts->afterFrame(d.timeMs);
    d.runQueue();
  }
  return changed;
}

double Player::msUntilNextEvent() const {
  double next = impl_->nextFrameMs;
  if (impl_->scripts) {
    if (auto due = impl_->scripts->nextIntervalMs()) next = std::min(next, *due);
  }
  return std::max(0.0, next - impl_->timeMs);
}

void Player::setViewport(int width, int height) {
  Impl::Entry entry(*impl_);
  bool changed = width != impl_->viewportWidth || height != impl_->viewportHeight;
  impl_->viewportWidth = std::max(0, width);
  impl_->viewportHeight = std::max(0, height);
  if (changed && impl_->scaleMode == ScaleMode::NoScale && impl_->scripts) {
    impl_->scripts->stageResized();
    impl_->runQueue();
  }
}
void Player::setScaleMode(ScaleMode mode) { impl_->scaleMode = mode; }
void Player::setAlign(uint8_t alignFlags) { impl_->align = alignFlags; }
void Player::setQuality(Quality quality) { impl_->quality = quality; }

void Player::setZoomRect(const TwipsRect& rect) {
  if (rect.right > rect.left && rect.bottom > rect.top) impl_->zoomRect = rect;
  else impl_->zoomRect.reset();
}

void Player::zoom(double percent) {
  if (!(percent > 0) || !hasMovie()) {
    impl_->zoomRect.reset();
    return;
  }
  const swf::Rect& frame = impl_->level0->movie->header.frameSize;
  TwipsRect r = impl_->zoomRect.value_or(TwipsRect{frame.xMin, frame.yMin, frame.xMax, frame.yMax});
  double cx = (double(r.left) + r.right) / 2, cy = (double(r.top) + r.bottom) / 2;
  double halfW = std::max(1.0, (double(r.right) - r.left) * percent / 200);
  double halfH = std::max(1.0, (double(r.bottom) - r.top) * percent / 200);
  constexpr double kLimit = 1 << 28;  // twips; keeps the rectangle inside int32
  auto clampTwips = [&](double v) { return int32_t(std::clamp(v, -kLimit, kLimit)); };
  setZoomRect({clampTwips(cx - halfW), clampTwips(cy - halfH), clampTwips(cx + halfW), clampTwips(cy + halfH)});
}

void Player::pan(double dx, double dy, bool percentOfViewport) {
  auto& r = impl_->zoomRect;
  if (!r) return;
  if (percentOfViewport) {
    dx = dx * impl_->viewportWidth / 100;
    dy = dy * impl_->viewportHeight / 100;
  }
  swf::Matrix m = impl_->stageToPixels();
  if (m.a == 0 || m.d == 0) return;
  constexpr double kLimit = 1 << 28;
  auto shifted = [&](int32_t v, double by) { return int32_t(std::clamp(v + by, -kLimit, kLimit)); };
  double tx = dx / m.a, ty = dy / m.d;
  setZoomRect({shifted(r->left, tx), shifted(r->top, ty), shifted(r->right, tx), shifted(r->bottom, ty)});
}

std::optional<TwipsRect> Player::zoomRect() const { return impl_->zoomRect; }

void Player::render(uint8_t* bgra, int width, int height, int strideBytes, bool paintBackground) {
  render::Renderer renderer({bgra, width, height, strideBytes});
  renderer.setAntialias(impl_->quality != Quality::Low);
  if (paintBackground) {
    uint32_t rgb = backgroundRgb();
    renderer.fill({uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255});
  }
  if (!hasMovie()) return;
  if (impl_->viewportWidth == 0 && impl_->viewportHeight == 0) setViewport(width, height);
  RenderPass pass(renderer, impl_->shapeCache, impl_->text());
  pass.drawStage(impl_->stage, impl_->stageToPixels());
}

void Player::mouseMove(double x, double y) {
  Impl::Entry entry(*impl_);
  auto& d = *impl_;
  d.mouse = d.pixelsToStage(x, y);
  d.mouseInside = true;
  if (!hasMovie()) return;
  d.setHover(d.interactiveAt(d.mouse));
  d.broadcastClipEvent(display::EventMouseMove);
  if (d.scripts) d.scripts->broadcast("Mouse", "onMouseMove");
  d.runQueue();
}

void Player::mouseDown(double x, double y, MouseButton button) {
  Impl::Entry entry(*impl_);
  auto& d = *impl_;
  if (button != MouseButton::Left || !hasMovie()) return;
  d.mouse = d.pixelsToStage(x, y);
  d.setHover(d.interactiveAt(d.mouse));
  d.mouseDown = true;
  // Focus goes to the text field under the pointer, or nowhere.
  std::shared_ptr<display::DisplayObject> field;
  d.stage.forEachClip([&](display::MovieClip& clip) {
    for (const auto& [depth, child] : clip.children()) {
      if (child->kind() != display::DisplayObject::Kind::EditText || !child->visible()) continue;
      auto inv = display::invert(child->matrixToStage());
      if (inv && child->hitTestLocal(display::apply(*inv, d.mouse), false)) field = child;
    }
  });
  auto old = d.focus.lock();
  if (field != old) {
    if (old) {
      static_cast<display::EditTextInstance&>(*old).focused = false;
      d.stage.queueEvent(*old, display::EventKillFocus);
    }
    d.focus = field;
    if (field) {
      auto& f = static_cast<display::EditTextInstance&>(*field);
      f.focused = true;
      f.caret = f.text().size();
      d.stage.queueEvent(*field, display::EventSetFocus);
    }
  }
  if (auto target = d.hover.lock()) {
    d.pressed = target;
    d.buttonTransition(*target, display::CondOverUpToOverDown, display::EventPress);
  }
  d.broadcastClipEvent(display::EventMouseDown);
  if (d.scripts) d.scripts->broadcast("Mouse", "onMouseDown");
  d.runQueue();
}

void Player::mouseUp(double x, double y, MouseButton button) {
  Impl::Entry entry(*impl_);
  auto& d = *impl_;
  if (button != MouseButton::Left || !hasMovie()) return;
  d.mouse = d.pixelsToStage(x, y);
  d.mouseDown = false;
  auto target = d.pressed.lock();
  d.pressed.reset();
  display::DisplayObject* under = d.interactiveAt(d.mouse);
  if (target && !target->removed()) {
    if (under == target.get()) {
      d.buttonTransition(*target, display::CondOverDownToOverUp, display::EventRelease);
    } else {
      d.buttonTransition(*target, display::CondOutDownToIdle, display::EventReleaseOutside);
      d.hover.reset();
    }
  }
  d.setHover(under);
  d.broadcastClipEvent(display::EventMouseUp);
  if (d.scripts) d.scripts->broadcast("Mouse", "onMouseUp");
  d.runQueue();
}

void Player::mouseLeave() {
  Impl::Entry entry(*impl_);
  auto& d = *impl_;
  d.mouseInside = false;
  if (!d.mouseDown) d.setHover(nullptr);
  d.runQueue();
}

void Player::keyDown(uint32_t keyCode, char32_t charCode) {
  Impl::Entry entry(*impl_);
  auto& d = *impl_;
  d.keysDown[keyCode] = true;
  d.lastKeyCode = keyCode;
  d.lastChar = charCode;
  if (!hasMovie()) return;
  if (auto field = d.focus.lock(); field && !field->removed()) {
    auto& f = static_cast<display::EditTextInstance&>(*field);
    char32_t typed = charCode ? charCode : (keyCode == 8 ? 8 : keyCode == 13 ? 13 : 0);
    if (typed && f.type(typed)) {
      if (d.scripts) d.scripts->textTyped(f);
      d.stage.queueEvent(f, display::EventChanged);
    }
  }
  uint8_t swfKey = swfKeyCode(keyCode, charCode);
  if (swfKey) {
    std::vector<std::shared_ptr<display::DisplayObject>> buttons;
    d.stage.forEachClip([&](display::MovieClip& clip) {
      for (const auto& [depth, child] : clip.children()) {
        if (child->kind() == display::DisplayObject::Kind::Button) buttons.push_back(child);
      }
      for (const auto& a : clip.clipActions()) {
        if ((a.events & display::EventKeyPress) && a.keyCode == swfKey)
          d.stage.queueFrame(clip, a.actions);
      }
    });
    for (auto& b : buttons) static_cast<display::ButtonInstance&>(*b).queueKeyPress(d.stage, swfKey);
  }
  d.broadcastClipEvent(display::EventKeyDown);
  if (d.scripts) d.scripts->broadcast("Key", "onKeyDown");
  d.runQueue();
}

void Player::keyUp(uint32_t keyCode, char32_t charCode) {
  Impl::Entry entry(*impl_);
  auto& d = *impl_;
  d.keysDown[keyCode] = false;
  d.lastKeyCode = keyCode;
  d.lastChar = charCode;
  if (!hasMovie()) return;
  d.broadcastClipEvent(display::EventKeyUp);
  if (d.scripts) d.scripts->broadcast("Key", "onKeyUp");
  d.runQueue();
}

void Player::focusChanged(bool focused) {
  if (!focused) impl_->keysDown.clear();
}

bool Player::wantsHandCursor() const {
  auto target = impl_->hover.lock();
  if (!target || target->removed()) return false;
  if (target->kind() == display::DisplayObject::Kind::Button)
    return static_cast<display::ButtonInstance&>(*target).useHandCursor;
  if (auto* clip = target->asClip()) return clip->useHandCursor;
  return false;
}

void Player::play() {
  if (auto* r = impl_->root()) r->play();
}
void Player::stop() {
  if (auto* r = impl_->root()) r->stop();
}
bool Player::isPlaying() const {
  auto* r = impl_->root();
  return r && r->playing();
}
void Player::gotoFrame(int32_t frame) {
  Impl::Entry entry(*impl_);
  auto* r = impl_->root();
  if (!r) return;
  r->gotoFrame(impl_->stage, uint32_t(std::max(0, frame)), false);
  impl_->runQueue();
}
int32_t Player::currentFrame() const {
  auto* r = impl_->root();
  return r ? int32_t(r->currentFrame()) : -1;
}
int32_t Player::totalFrames() const {
  auto* r = impl_->root();
  return r ? int32_t(r->totalFrames()) : 0;
}
int32_t Player::framesLoaded() const {
  auto* r = impl_->root();
  return r ? int32_t(r->framesLoaded()) : 0;
}
int32_t Player::percentLoaded() const {
  if (!hasMovie()) return 0;
  const auto& def = *impl_->level0;
  if (def.bytesTotal == 0) return def.movie->loading ? 0 : 100;
  return int32_t(std::min<uint64_t>(100, uint64_t(def.bytesLoaded) * 100 / def.bytesTotal));
}
void Player::back() {
  Impl::Entry entry(*impl_);
  auto* r = impl_->root();
  if (!r || r->currentFrame() == 0) return;
  r->gotoFrame(impl_->stage, r->currentFrame() - 1, false);
  impl_->runQueue();
}
void Player::forward() {
  Impl::Entry entry(*impl_);
  auto* r = impl_->root();
  if (!r) return;
  r->gotoFrame(impl_->stage, r->currentFrame() + 1, false);
  impl_->runQueue();
}
void Player::rewind() { gotoFrame(0); }
void Player::setLoop(bool loop) { impl_->loop = loop; }

bool Player::tGotoFrame(const std::u16string& target, int32_t frame) {
  Impl::Entry entry(*impl_);
  auto* clip = impl_->resolveClip(target);
  if (!clip) return false;
  clip->gotoFrame(impl_->stage, uint32_t(std::max(0, frame)), false);
  impl_->runQueue();
  return true;
}

bool Player::tGotoLabel(const std::u16string& target, const std::u16string& label) {
  Impl::Entry entry(*impl_);
  auto* clip = impl_->resolveClip(target);
  if (!clip) return false;
  auto frame = clip->findLabel(toUtf8(label));
  if (!frame) return false;
  clip->gotoFrame(impl_->stage, *frame, false);
  impl_->runQueue();
  return true;
}

int32_t Player::tCurrentFrame(const std::u16string& target) const {
  auto* clip = impl_->resolveClip(target);
  return clip ? int32_t(clip->currentFrame()) : -1;
}

std::u16string Player::tCurrentLabel(const std::u16string& target) const {
  auto* clip = impl_->resolveClip(target);
  if (!clip) return {};
  std::string label = clip->currentLabel();
  return std::u16string(label.begin(), label.end());
}

bool Player::tPlay(const std::u16string& target) {
  auto* clip = impl_->resolveClip(target);
  if (!clip) return false;
  clip->play();
  return true;
}

bool Player::tStopPlay(const std::u16string& target) {
  auto* clip = impl_->resolveClip(target);
  if (!clip) return false;
  clip->stop();
  return true;
}

bool Player::tCallFrame(const std::u16string& target, int32_t frame) {
  Impl::Entry entry(*impl_);
  auto* clip = impl_->resolveClip(target);
  if (!clip || frame < 0 || !clip->queueFrameActions(impl_->stage, uint32_t(frame))) return false;
  impl_->runQueue();
  return true;
}

bool Player::tCallLabel(const std::u16string& target, const std::u16string& label) {
  Impl::Entry entry(*impl_);
  auto* clip = impl_->resolveClip(target);
  if (!clip) return false;
  auto frame = clip->findLabel(toUtf8(label));
  if (!frame || !clip->queueFrameActions(impl_->stage, *frame)) return false;
  impl_->runQueue();
  return true;
}

bool Player::tSetProperty(const std::u16string& target, int32_t property, const std::u16string& value) {
  Impl::Entry entry(*impl_);
  auto* clip = impl_->resolveClip(target);
  if (!clip || !impl_->scripts) return false;
  impl_->scripts->setProperty(*clip, property, value);
  impl_->runQueue();
  return true;
}

std::u16string Player::tGetProperty(const std::u16string& target, int32_t property) const {
  Impl::Entry entry(*impl_);
  auto* clip = impl_->resolveClip(target);
  if (!clip || !impl_->scripts) return {};
  return impl_->scripts->getProperty(*clip, property);
}

void Player::setVariable(const std::u16string& path, const std::u16string& value) {
  Impl::Entry entry(*impl_);
  if (!impl_->scripts) return;
  impl_->scripts->setVariable(path, value);
  impl_->runQueue();
  impl_->host.invalidate();
}

std::optional<std::u16string> Player::getVariable(const std::u16string& path) {
  Impl::Entry entry(*impl_);
  if (!impl_->scripts) return std::nullopt;
  return impl_->scripts->getVariable(path);
}

std::u16string Player::callFunction(const std::u16string& requestXml) {
  Impl::Entry entry(*impl_);
  if (!impl_->scripts) return u"<undefined/>";
  std::u16string reply = impl_->scripts->callFunction(requestXml);
  impl_->runQueue();
  return reply;
}

void Player::setReturnValue(const std::u16string& replyXml) {
  if (impl_->inFlashCall) impl_->pendingReply = replyXml;
}

double Player::movieTimeMs() const { return impl_->timeMs; }

}  // namespace kov::player
