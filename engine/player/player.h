// The movie engine as one object: load a movie, drive it with a clock, feed it input, render
// it. Everything a player control or kovplay needs goes through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "player/host.h"

namespace kov::player {

enum class ScaleMode : uint8_t { ShowAll, NoBorder, ExactFit, NoScale };

// Alignment bits of the stage within the viewport.
enum AlignFlags : uint8_t { AlignLeft = 1, AlignRight = 2, AlignTop = 4, AlignBottom = 8 };

enum class Quality : uint8_t { Low, Medium, High, Best };

enum class MouseButton : uint8_t { Left, Right, Middle };

// A rectangle of the stage in twips.
struct TwipsRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class Player {
 public:
  explicit Player(Host& host);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Loads a movie into level 0 (replacing everything, scripts' globals included) or another
  // level. `url` is the movie's own address, the base of relative requests. Returns false and
  // sets lastError() when the bytes are not a playable movie (ZWS, ActionScript 3, not a SWF).
  // Scripts' own loads into level 0 (loadMovieNum, getURL to "_level0") keep _global, classes
  // and intervals and replace only the stage.
  //
  // Load calls made from inside a Host callback (while scripts run) take effect when the
  // running frame or event is over: the movie starts then, and the progress they return says
  // only what is known before.
  bool loadMovie(const std::vector<uint8_t>& bytes, const std::string& url, int level = 0);
  // Starts loading through the host (Movie property, LoadMovie).
  void loadMovieUrl(const std::string& url, int level = 0);
  // The host's whole answer to Host::loadUrl (appendLoad then finishLoad); nothing = failed.
  void completeLoad(uint32_t requestId, std::optional<std::vector<uint8_t>> bytes);

  // Loads fed as their bytes arrive: one the host was asked for (Host::loadUrl), or a movie
  // the embedder fetches itself (beginLoad). A movie goes on the stage, replacing what was in
  // its level or clip, as soon as its first frame is in; its timeline then waits on the last
  // loaded frame until more arrive.
  struct LoadProgress {
    bool accepted = false;  // false: no such load, or the bytes are not a movie (lastError)
    bool started = false;   // the movie is on the stage
    bool finished = false;  // the load is over; its id is no longer known
    // Answered while scripts ran: starting or ending the movie waits for the next safe point
    // (the end of the running frame or event), so `started` may still turn true then.
    bool deferred = false;
    uint32_t framesLoaded = 0;
    uint32_t bytesLoaded = 0, bytesTotal = 0;  // of the uncompressed file
  };
  // Returns the id of a new movie load into `level`; `url` is the movie's own address.
  uint32_t beginLoad(const std::string& url, int level = 0);
  LoadProgress appendLoad(uint32_t id, const uint8_t* data, size_t size);
  // The transfer is over. A movie cut short (or `ok` false after some bytes) keeps the frames
  // it has and is reported incomplete; `ok` false before any byte is a failed load.
  LoadProgress finishLoad(uint32_t id, bool ok);
  // Drops a load without a word: a movie not yet started never starts; one already playing
  // keeps the frames it has and stops waiting for more.
  void cancelLoad(uint32_t id);
  const std::string& lastError() const;
  bool hasMovie() const;
  // Declared version, frame rate, size in twips, and background of the level-0 movie.
  uint8_t swfVersion() const;
  double frameRate() const;
  int32_t stageWidthTwips() const;
  int32_t stageHeightTwips() const;
  uint32_t backgroundRgb() const;           // 0xRRGGBB
  void setBackgroundRgb(std::optional<uint32_t> rgb);  // overrides the movie's; nothing = movie's
  void setFlashVars(const std::u16string& query);  // before loadMovie: variables of _level0
  void setBase(const std::string& base);

  // Advances the movie clock by `ms` milliseconds: runs every frame, interval and load that
  // falls due. Returns true when something visible may have changed.
  bool advance(double ms);
  // Milliseconds until the next frame or interval is due (for the host's timer).
  double msUntilNextEvent() const;

  // Rendering into a premultiplied BGRA buffer of the viewport's size. With `paintBackground`
  // the stage colour fills the buffer first; otherwise pixels the movie does not paint stay as
  // they were.
  void setViewport(int width, int height);
  void setScaleMode(ScaleMode mode);
  void setAlign(uint8_t alignFlags);
  void setQuality(Quality quality);
  // Zoom and pan: the part of the stage the scale mode fits into the viewport instead of the
  // whole frame. An empty rectangle shows the whole stage again; loading level 0 does too.
  void setZoomRect(const TwipsRect& rect);
  // Scales the shown part around its centre to `percent` of its size (50 = twice as close);
  // 0 or less shows the whole stage.
  void zoom(double percent);
  // Moves the shown part of a zoomed movie right/down by viewport pixels or by percent of the
  // viewport's size; does nothing while the whole stage shows.
  void pan(double dx, double dy, bool percentOfViewport);
  std::optional<TwipsRect> zoomRect() const;
  void render(uint8_t* bgra, int width, int height, int strideBytes, bool paintBackground);

  // Input, in viewport pixels.
  void mouseMove(double x, double y);
  void mouseDown(double x, double y, MouseButton button = MouseButton::Left);
  void mouseUp(double x, double y, MouseButton button = MouseButton::Left);
  void mouseLeave();
  // Windows virtual-key codes; `charCode` is the character typed (0 = none).
  void keyDown(uint32_t keyCode, char32_t charCode);
  void keyUp(uint32_t keyCode, char32_t charCode);
  void focusChanged(bool focused);
  // Which cursor the pointer should show: true over a button or a selectable text field.
  bool wantsHandCursor() const;

  // The root timeline.
  void play();
  void stop();
  bool isPlaying() const;
  void gotoFrame(int32_t zeroBasedFrame);
  int32_t currentFrame() const;  // zero-based
  int32_t totalFrames() const;
  int32_t framesLoaded() const;
  // Of the level-0 movie's bytes (the file length in its header); 0 without a movie.
  int32_t percentLoaded() const;
  void back();
  void forward();
  void rewind();
  void setLoop(bool loop);

  // Target methods; `target` is a slash or dot path ("/", "_level0.clip", "/a/b").
  bool tGotoFrame(const std::u16string& target, int32_t zeroBasedFrame);
  bool tGotoLabel(const std::u16string& target, const std::u16string& label);
  int32_t tCurrentFrame(const std::u16string& target) const;  // zero-based, -1 = no target
  std::u16string tCurrentLabel(const std::u16string& target) const;
  bool tPlay(const std::u16string& target);
  bool tStopPlay(const std::u16string& target);
  bool tCallFrame(const std::u16string& target, int32_t zeroBasedFrame);
  bool tCallLabel(const std::u16string& target, const std::u16string& label);
  // Properties by number (_x = 0 ... as in GetProperty/SetProperty).
  bool tSetProperty(const std::u16string& target, int32_t property, const std::u16string& value);
  std::u16string tGetProperty(const std::u16string& target, int32_t property) const;

  // Variables by path ("a.b.c", "/clip:var", "_level0.x"); setters added by addProperty run.
  void setVariable(const std::u16string& path, const std::u16string& value);
  std::optional<std::u16string> getVariable(const std::u16string& path);

  // ExternalInterface from the host side: `requestXml` is an invoke XML; the answer is the
  // callback's return value as XML ("<undefined/>" when nothing answers).
  std::u16string callFunction(const std::u16string& requestXml);
  // Answers the Host::flashCall that is running now; ignored at other times.
  void setReturnValue(const std::u16string& replyXml);

  // Movie time in milliseconds since the level-0 movie loaded.
  double movieTimeMs() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kov::player
