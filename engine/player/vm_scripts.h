// The script side of the player over the ActionScript virtual machine: display objects'
// script faces (host objects), the display hooks the VM calls, the built-in display classes,
// and the player's services to the VM's library classes.
#pragma once

#include <memory>
#include <unordered_map>

#include "avm1/library.h"
#include "avm1/vm.h"
#include "display/movie_clip.h"
#include "player/player_impl.h"
#include "player/scripts.h"

namespace kov::player {

class VmScripts;

// A display object as scripts see it. Lives while the display object is on the display list.
class DisplayFace final : public avm1::HostObject {
 public:
  DisplayFace(VmScripts& scripts, display::DisplayObject& object)
      : scripts_(scripts), object_(&object), alive_(object.weak_from_this()) {}
  avm1::HostKind hostKind() const override;
  bool getBuiltin(avm1::Vm& vm, avm1::Object* self, avm1::Atom name, avm1::Value& out) override;
  bool setBuiltin(avm1::Vm& vm, avm1::Object* self, avm1::Atom name, const avm1::Value& value) override;
  bool getFallback(avm1::Vm& vm, avm1::Object* self, avm1::Atom name, avm1::Value& out) override;
  void enumerateExtra(avm1::Vm& vm, avm1::Object* self, std::vector<avm1::Atom>& out) override;

  display::DisplayObject* object() const { return object_; }
  // The display object, when it still exists.
  std::shared_ptr<display::DisplayObject> alive() const { return alive_.lock(); }
  avm1::Object* script = nullptr;

 private:
  VmScripts& scripts_;
  display::DisplayObject* object_;
  std::weak_ptr<display::DisplayObject> alive_;
};

// Names the display faces answer, interned once.
enum class FaceName : uint8_t {
  Parent, LockRoot, Enabled, UseHandCursor, TrackAsMenu, FocusEnabled, TabEnabled,
  // Text fields.
  Text, HtmlText, Html, TextColor, AutoSize, WordWrap, Multiline, Border, Background,
  BackgroundColor, BorderColor, Type, Selectable, Variable, MaxChars, Password, EmbedFonts,
  TextWidth, TextHeight, Length, Scroll, MaxScroll, Restrict,
};

class VmScripts final : public Scripts,
                        public avm1::ScriptHost,
                        public avm1::DisplayHooks,
                        public avm1::LibraryServices {
 public:
  VmScripts(Player::Impl& impl, int version);
  ~VmScripts() override;

  // ---- Scripts ----
  void run(const display::PendingAction& action) override;
  void instanceCreated(display::DisplayObject& object) override;
  void instanceRemoved(display::DisplayObject& object) override;
  bool hasButtonHandlers(display::DisplayObject& object) override;
  void broadcast(const char* listenerSet, const char* method) override;
  void levelZeroReplaced() override;
  void stageResized() override;
  void afterFrame(double nowMs) override;
  std::optional<double> nextIntervalMs() const override;
  void textTyped(display::DisplayObject& field) override;
  void setVariable(const std::u16string& path, const std::u16string& value) override;
  std::optional<std::u16string> getVariable(const std::u16string& path) override;
  std::u16string callFunction(const std::u16string& requestXml) override;
  std::u16string getProperty(display::DisplayObject& object, int32_t property) override;
  void setProperty(display::DisplayObject& object, int32_t property, const std::u16string& value) override;
  void setClipVariables(display::MovieClip& clip, const std::string& query) override;
  void deliverLoad(uint32_t requestId, std::optional<std::vector<uint8_t>> bytes) override;

  // ---- ScriptHost ----
  void trace(const std::u16string& text) override;
  void fsCommand(const std::u16string& command, const std::u16string& args) override;
  void error(const std::string& message) override;
  double nowMs() override;
  std::optional<std::u16string> flashCall(const std::u16string& requestXml) override;

  // ---- DisplayHooks ----
  avm1::Object* level(int32_t n) override;
  avm1::Object* root(avm1::Object* clip) override;
  avm1::Object* parent(avm1::Object* clip) override;
  avm1::Object* child(avm1::Object* clip, avm1::Atom name) override;
  std::u16string targetPath(avm1::Object* clip, bool slashed) override;
  void gotoFrame(avm1::Object* clip, int32_t frame, bool play) override;
  bool gotoLabel(avm1::Object* clip, const std::u16string& label, bool play) override;
  void nextFrame(avm1::Object* clip) override;
  void prevFrame(avm1::Object* clip) override;
  void play(avm1::Object* clip) override;
  void stop(avm1::Object* clip) override;
  int32_t frameOfLabel(avm1::Object* clip, const std::u16string& label) override;
  int32_t framesLoaded(avm1::Object* clip) override;
  int32_t totalFrames(avm1::Object* clip) override;
  std::vector<swf::ActionBlock> frameActions(avm1::Object* clip, int32_t frame) override;
  avm1::Value getProperty(avm1::Object* clip, avm1::ClipProperty property) override;
  void setProperty(avm1::Object* clip, avm1::ClipProperty property, const avm1::Value& value) override;
  void cloneSprite(avm1::Object* source, const std::u16string& newName, int32_t depth) override;
  void removeSprite(avm1::Object* clip) override;
  void startDrag(avm1::Object* clip, bool lockCenter, std::optional<swf::Rect> constraintTwips) override;
  void stopDrag() override;
  void getUrl(const avm1::UrlRequest& request) override;
  void traceRoots(avm1::Tracer& tracer) override;

  // ---- LibraryServices ----
  std::optional<uint32_t> startLoad(const std::string& url, const std::optional<std::string>& postData) override;
  void openUrl(const std::string& url, const std::string& window, const std::optional<std::string>& postData) override;
  bool externalInterfaceAvailable() override { return true; }

  // ---- for the built-in classes ----
  avm1::Vm& vm() { return vm_; }
  Player::Impl& impl() { return impl_; }
  display::Stage& stage() { return impl_.stage; }
  // The script object of a display object (made on first use); null for shapes and text.
  avm1::Object* objectOf(display::DisplayObject& object);
  // The display object behind a script object, or null (plain object, removed clip).
  display::DisplayObject* displayOf(avm1::Object* object) const;
  display::MovieClip* clipOf(avm1::Object* object) const;
  // The target of the innermost running script (level 0 when none runs).
  avm1::Object* currentTarget();
  // A clip named by a value: a clip object, or a target path from `base`.
  display::MovieClip* clipFromValue(const avm1::Value& v, avm1::Object* base);
  std::optional<FaceName> faceName(avm1::Atom atom) const;
  std::optional<avm1::ClipProperty> propertyName(avm1::Atom atom) const;
  avm1::Value readProperty(display::DisplayObject& object, avm1::ClipProperty property);
  void writeProperty(display::DisplayObject& object, avm1::ClipProperty property, const avm1::Value& v);
  // Builds a new script-made instance of `characterId` (or an empty clip when 0) in `parent`.
  display::DisplayObjectPtr addInstance(display::MovieClip& parent, uint16_t characterId,
                                        const std::string& name, int32_t depth,
                                        const std::shared_ptr<display::MovieDefinition>& definition);
  // Runs the queue now (scripts that place clips expect their first frame done on return).
  void flushQueue() { impl_.runQueue(); }
  // Listener list of a broadcaster object (Key, Mouse, Stage).
  avm1::Object* listenersOf(avm1::Object* broadcaster);
  void callListeners(avm1::Object* broadcaster, std::u16string_view method,
                     std::span<const avm1::Value> args);
  // Copies the field's text into its bound variable / the variable into the field.
  void syncTextVariables() override;
  void updateDropTarget();

  avm1::Object* clipProto = nullptr;
  avm1::Object* buttonProto = nullptr;
  avm1::Object* textFieldProto = nullptr;
  avm1::Object* keyObject = nullptr;
  avm1::Object* mouseObject = nullptr;
  avm1::Object* stageObject = nullptr;
  std::string dropTarget;
  bool mouseHidden = false;
  uint32_t nextSoundChannel = 1;
  std::map<uint32_t, uint32_t> libraryLoads;  // player request id -> library request id

 private:
  void applyLevelZeroLimits();

  Player::Impl& impl_;
  avm1::Vm vm_;
  std::unordered_map<display::DisplayObject*, std::unique_ptr<DisplayFace>> faces_;
  std::unordered_map<avm1::Atom, FaceName> faceNames_;
  std::unordered_map<avm1::Atom, avm1::ClipProperty> propertyNames_;
  avm1::Atom listenersAtom_ = avm1::kNoAtom;
  uint32_t nextLibraryRequest_ = 1;
};

VmScripts& scriptsOf(avm1::Vm& vm);

// Installers of the display classes (each in its own file).
void installMovieClipClass(VmScripts& scripts);
void installButtonClass(VmScripts& scripts);
void installTextFieldClass(VmScripts& scripts);
void installInputClasses(VmScripts& scripts);   // Key, Mouse, Stage, Selection
void installColorAndSound(VmScripts& scripts);  // Color, Sound

}  // namespace kov::player
