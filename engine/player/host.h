// What the movie engine asks of whoever embeds it (the player control, kovplay, tests).
// Every call arrives on the thread that drives the Player; none may call back into the Player
// except where a method says so.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kov::player {

// Decoded audio: interleaved signed 16-bit samples.
struct PcmBuffer {
  uint32_t sampleRate = 44100;
  uint16_t channels = 1;
  std::vector<int16_t> samples;
};

// One glyph of a device font, in em units (1.0 = font size), y down, origin on the baseline.
struct DeviceGlyph {
  struct Point { float x, y; };
  // Closed contours of quadratic curves: each contour is a list of on/off points in the
  // TrueType convention (onCurve flags alongside).
  std::vector<std::vector<Point>> contours;
  std::vector<std::vector<bool>> onCurve;
  float advance = 0;
};

struct DeviceFontMetrics {
  float ascent = 0.8f, descent = 0.2f, leading = 0;  // em units
};

class FontSource {
 public:
  virtual ~FontSource() = default;
  // The glyph of `ch` in the named device font ("_sans", "_serif", "_typewriter" or a face
  // name), or nothing when no such glyph exists.
  virtual std::optional<DeviceGlyph> glyph(const std::u16string& face, bool bold, bool italic,
                                           char32_t ch) = 0;
  virtual DeviceFontMetrics metrics(const std::u16string& face, bool bold, bool italic) = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  // Starts fetching `url` (absolute, or relative to the movie's base as the engine resolved
  // it). `postData` is set for POST requests. The host answers later, from the thread that
  // drives the Player, with Player::completeLoad(requestId, ...); it may also answer at once
  // from inside this call (or any other callback): the answer then takes effect once the
  // running frame or event is over, never inside the script that asked.
  virtual void loadUrl(uint32_t requestId, const std::string& url,
                       const std::optional<std::string>& postData) = 0;

  // getURL to a window or page (not a movie load, not FSCommand).
  virtual void openUrl(const std::string& url, const std::string& window) { (void)url; (void)window; }

  // fscommand("cmd", "args") and getURL("FSCommand:cmd", "args").
  virtual void fsCommand(const std::u16string& command, const std::u16string& args) = 0;

  // ExternalInterface.call: `requestXml` is the invoke XML. Returns the reply XML set with
  // Player::setReturnValue while this call ran, or nothing.
  virtual std::optional<std::u16string> flashCall(const std::u16string& requestXml) = 0;

  // ActionScript trace().
  virtual void trace(const std::u16string& text) = 0;

  // A movie failed to load, or a script was stopped (too long, too deep, bad bytecode).
  virtual void error(const std::string& message) = 0;

  // Starts a sound on `channel`; a later sound on the same channel replaces it. `loops` >= 1.
  virtual void playSound(uint32_t channel, std::shared_ptr<const PcmBuffer> pcm, uint32_t loops) {
    (void)channel; (void)pcm; (void)loops;
  }
  // Appends `pcm` to what `channel` is playing so that it starts exactly when the queued audio
  // before it ends (stream sound, block after block); plays at once on an idle channel. Hosts
  // without a queue play it as a replacement.
  virtual void queueSound(uint32_t channel, std::shared_ptr<const PcmBuffer> pcm) {
    playSound(channel, std::move(pcm), 1);
  }
  virtual void stopSound(uint32_t channel) { (void)channel; }

  // Device fonts for text fields; nullptr = none (text with device fonts then draws nothing).
  virtual FontSource* fonts() { return nullptr; }

  // The movie asked for a repaint outside the frame clock (for example after SetVariable).
  virtual void invalidate() {}
};

}  // namespace kov::player
