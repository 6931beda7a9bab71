// Player version views: which IShockwaveFlash members a player of a given major version has.
// The control's interface only grew by appending members, so every version keeps the vtable
// slots of our declaration and a view is the set of members that version had.
#pragma once
#include <cstdint>
#include <optional>

namespace kov::player {

// The members reachable through the player messages; a property's get and put are one member.
// Listed in interface order, which is also the order of their arrival.
enum class PlayerMember : std::uint8_t {
  // Version 3: the original scripting members.
  ReadyState, TotalFrames, Playing, Quality, ScaleMode, AlignMode, BackgroundColor, Loop, Movie,
  FrameNum, SetZoomRect, Zoom, Pan, Play, Stop, Back, Forward, Rewind, StopPlay, GotoFrame,
  CurrentFrame, IsPlaying, PercentLoaded, FrameLoaded, FlashVersion, WMode, SAlign, Menu, Base,
  Scale, DeviceFont, EmbedMovie, BGColor, Quality2,
  // Version 4: loading into levels and the tell-target members.
  LoadMovie, TGotoFrame, TGotoLabel, TCurrentFrame, TCurrentLabel, TPlay, TStopPlay, SetVariable,
  GetVariable, TSetProperty, TGetProperty, TCallFrame, TCallLabel, TSetPropertyNum, TGetPropertyNum,
  // Version 5.
  TGetPropertyAsNumber, SWRemote,
  // Version 6 (FlashVars is documented as needing player 6; AllowScriptAccess came with 6.0 r47).
  FlashVars, AllowScriptAccess,
  // Version 7.
  MovieData,
  // Version 8: ExternalInterface.
  CallFunction, SetReturnValue,
  // The string property only version-5 players had. It has no slot in our declaration (version
  // 6 dropped it), so no view calls it: its messages leave E_FAIL with every player.
  Stacking,
};

// The player version that first has `member`; 0 for a member no view calls.
int firstMajorVersion(PlayerMember member);

class PlayerView {
 public:
  // The view for a FlashVersion value: the major version is bits 16-23; majors 0-2 have no view
  // and 8 or later share the version-8 view.
  static std::optional<PlayerView> forFlashVersion(long flashVersion);

  int major() const { return major_; }  // 3 to 8
  bool has(PlayerMember member) const;

 private:
  explicit PlayerView(int major) : major_(major) {}
  int major_;
};

}  // namespace kov::player
