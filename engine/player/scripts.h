// The player's script side: one virtual machine for all levels, the display objects' script
// faces, the built-in display classes, and the outside entry points (variables, calls).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/events.h"
#include "display/movie_clip.h"

namespace kov::player {

class Scripts {
 public:
  virtual ~Scripts() = default;
  // Runs one queued script.
  virtual void run(const display::PendingAction& action) = 0;
  virtual void instanceCreated(display::DisplayObject& object) = 0;
  virtual void instanceRemoved(display::DisplayObject& object) = 0;
  // Whether the clip has script handlers that make it take mouse clicks (onPress...).
  virtual bool hasButtonHandlers(display::DisplayObject& object) = 0;
  // Key and Mouse listeners: "onKeyDown", "onMouseMove"...
  virtual void broadcast(const char* listenerSet, const char* method) = 0;
  // A script loaded a new movie into level 0; the machine carries on with it (_global,
  // registered classes and intervals stay).
  virtual void levelZeroReplaced() = 0;
  // Stage listeners' onResize.
  virtual void stageResized() = 0;
  // After each frame: intervals due by `nowMs`, text field variable bindings, collection.
  virtual void afterFrame(double nowMs) = 0;
  virtual std::optional<double> nextIntervalMs() const = 0;
  // Text fields bound to variables show the variables' values now.
  virtual void syncTextVariables() = 0;
  // A text field's bound variable changed by typing.
  virtual void textTyped(display::DisplayObject& field) = 0;

  virtual void setVariable(const std::u16string& path, const std::u16string& value) = 0;
  virtual std::optional<std::u16string> getVariable(const std::u16string& path) = 0;
  virtual std::u16string callFunction(const std::u16string& requestXml) = 0;
  virtual std::u16string getProperty(display::DisplayObject& object, int32_t property) = 0;
  virtual void setProperty(display::DisplayObject& object, int32_t property,
                           const std::u16string& value) = 0;
  // The answer to a load the script library started (XML, LoadVars).
  virtual void deliverLoad(uint32_t requestId, std::optional<std::vector<uint8_t>> bytes) = 0;
  // Variables loaded for a clip (loadVariables): name=value pairs of a query string.
  virtual void setClipVariables(display::MovieClip& clip, const std::string& query) = 0;
};


}  // namespace kov::player
