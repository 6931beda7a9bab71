#include "player/player_messages.h"

#include <oleauto.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <string>

#include "player/host_protocol.h"
#include "player/player_views.h"
#include "player/reported_text_lengths.h"

namespace kov::player {
namespace {

using control::IShockwaveFlash;
using M = PlayerMember;

static_assert(offsetof(PropertyNumberBlock<char>, value) == 12 && offsetof(PropertyNumberBlock<char>, result) == 20,
              "a double in a method block starts right after the 32-bit fields before it");
static_assert(offsetof(SetPropertyBlock<wchar_t>, result) == 20 && offsetof(GetPropertyBlock<char>, result) == 20,
              "a string followed by more arguments takes 8 bytes");
static_assert(offsetof(LoadMovieBlock<char>, result) == 12 && offsetof(NamedTextOutBlock<char>, result) == 16);

// G-block answer when the buffer cannot take the whole text.
constexpr HRESULT kBufferTooSmall = HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);

template <typename... Args>
using Member = HRESULT (STDMETHODCALLTYPE IShockwaveFlash::*)(Args...);

class OwnedBstr {
 public:
  explicit OwnedBstr(BSTR value = nullptr) : value_(value) {}
  OwnedBstr(OwnedBstr&& other) noexcept : value_(other.value_) { other.value_ = nullptr; }
  OwnedBstr(const OwnedBstr&) = delete;
  OwnedBstr& operator=(const OwnedBstr&) = delete;
  OwnedBstr& operator=(OwnedBstr&&) = delete;
  ~OwnedBstr() { ::SysFreeString(value_); }
  BSTR get() const { return value_; }
  BSTR* out() { return &value_; }
  BSTR release() {
    BSTR value = value_;
    value_ = nullptr;
    return value;
  }

 private:
  BSTR value_;
};

// Input strings of the messages as BSTRs; a null string is passed as an empty one.
OwnedBstr bstrFrom(const wchar_t* text) { return OwnedBstr(::SysAllocString(text ? text : L"")); }

OwnedBstr bstrFrom(const char* text) {
  if (text == nullptr) text = "";
  const int units = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (units <= 1) return OwnedBstr(::SysAllocString(L""));
  OwnedBstr converted(::SysAllocStringLen(nullptr, static_cast<UINT>(units - 1)));
  if (converted.get()) ::MultiByteToWideChar(CP_ACP, 0, text, -1, converted.get(), units);
  return converted;
}

template <typename Char>
OwnedBstr bstrFrom(const StringArgument<Char>& argument) {
  return bstrFrom(argument.text);
}

// The text of an output BSTR in the message's character form.
std::wstring textIn(BSTR text, const wchar_t*) { return text ? std::wstring(text, ::SysStringLen(text)) : L""; }

std::string textIn(BSTR text, const char*) {
  const int units = text ? static_cast<int>(std::min<UINT>(::SysStringLen(text), INT_MAX)) : 0;
  if (units == 0) return {};
  const int bytes = ::WideCharToMultiByte(CP_ACP, 0, text, units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string converted(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text, units, converted.data(), bytes, nullptr, nullptr);
  return converted;
}

// How much of `text` fits in `room` units without splitting a character: an ANSI double-byte
// character or a UTF-16 surrogate pair is kept whole or left out.
std::size_t fittingPrefix(const std::string& text, std::size_t room) {
  if (text.size() <= room) return text.size();
  std::size_t end = 0;
  while (end < room) {
    const std::size_t step = ::IsDBCSLeadByte(static_cast<BYTE>(text[end])) ? 2 : 1;
    if (end + step > room) break;
    end += step;
  }
  return end;
}

std::size_t fittingPrefix(const std::wstring& text, std::size_t room) {
  if (text.size() <= room) return text.size();
  return room > 0 && IS_HIGH_SURROGATE(text[room - 1]) ? room - 1 : room;
}

// The G-block protocol, mended so that a buffer sized by an earlier call cannot overflow.
// `length` receives the whole text's length in units of the message's character type (bytes for
// ANSI) with the terminator. A null buffer gets nothing else, and that length is remembered per
// control and message. A buffer receives at most the length remembered from the last such
// sizing call, always terminated: when the text has grown since, it is cut at a character
// boundary and the answer is kBufferTooSmall with `length` telling the size now needed (the one
// case where an output accompanies a failure); with no sizing call ever made, nothing is written.
// Only a sizing call raises the remembered length, so a caller reusing a small buffer stays safe.
template <typename Char>
HRESULT writeText(BSTR text, Char* buffer, LONG& length, const void* control, UINT message) {
  const std::basic_string<Char> converted = textIn(text, static_cast<const Char*>(nullptr));
  const LONG needed = converted.size() < static_cast<std::size_t>(LONG_MAX) ? static_cast<LONG>(converted.size() + 1)
                                                                           : LONG_MAX;
  length = needed;
  if (buffer == nullptr) {
    rememberReportedTextLength(control, message, needed);
    return S_OK;
  }
  const std::optional<LONG> capacity = reportedTextLength(control, message);
  if (!capacity || *capacity < 1) return kBufferTooSmall;
  const std::size_t count = fittingPrefix(converted, static_cast<std::size_t>(*capacity) - 1);
  std::copy_n(converted.data(), count, buffer);
  buffer[count] = Char(0);
  return count == converted.size() ? S_OK : kBufferTooSmall;
}

// V-block values: a VARIANT_BOOL input is any non-zero value for true; R-block outputs are
// widened to 32 bits (VARIANT_TRUE becomes -1).
template <typename T>
T valueFrom(LONG value) {
  return static_cast<T>(value);
}
template <>
VARIANT_BOOL valueFrom<VARIANT_BOOL>(LONG value) {
  return value ? VARIANT_TRUE : VARIANT_FALSE;
}

struct MessageCall {
  IShockwaveFlash* control;
  UINT message;
  LPARAM block;
};

// FlashVersion of the control; 0 (no view) when the control cannot say.
long flashVersionOf(IShockwaveFlash* control) {
  long version = 0;
  return SUCCEEDED(control->FlashVersion(&version)) ? version : 0;
}

bool playerHas(IShockwaveFlash* control, PlayerMember member) {
  const std::optional<PlayerView> view = PlayerView::forFlashVersion(flashVersionOf(control));
  return view && view->has(member);
}

// Presets the block's HRESULT to E_FAIL, then lets `invoke` call the member when the player's
// version view has it; outputs are written by `invoke` only after a call that did not fail.
template <typename Block, typename Invoke>
void run(const MessageCall& call, PlayerMember member, Invoke invoke) {
  Block& block = *reinterpret_cast<Block*>(call.block);
  block.result = E_FAIL;
  if (call.control == nullptr || !playerHas(call.control, member)) return;
  block.result = invoke(*call.control, block);
}

template <typename Block>
void method(const MessageCall& call, PlayerMember member, Member<> function) {
  run<Block>(call, member, [&](IShockwaveFlash& player, Block&) { return (player.*function)(); });
}

template <typename T>
void putValue(const MessageCall& call, PlayerMember member, Member<T> put) {
  run<ValueBlock>(call, member,
                  [&](IShockwaveFlash& player, ValueBlock& block) { return (player.*put)(valueFrom<T>(block.value)); });
}

template <typename T>
void getValue(const MessageCall& call, PlayerMember member, Member<T*> get) {
  run<ValueBlock>(call, member, [&](IShockwaveFlash& player, ValueBlock& block) {
    T value{};
    const HRESULT result = (player.*get)(&value);
    if (SUCCEEDED(result)) block.value = static_cast<LONG>(value);
    return result;
  });
}

// Calls a member returning text and writes it by the G-block protocol.
template <typename Char, typename Get>
HRESULT answerText(const MessageCall& call, Get get, Char* buffer, LONG& length) {
  OwnedBstr text;
  HRESULT result = get(text.out());
  if (FAILED(result)) return result;
  const HRESULT written = writeText(text.get(), buffer, length, call.control, call.message);
  return FAILED(written) ? written : result;
}

template <typename Char>
void putText(const MessageCall& call, PlayerMember member, Member<BSTR> put) {
  run<StringInBlock<Char>>(call, member, [&](IShockwaveFlash& player, StringInBlock<Char>& block) {
    return (player.*put)(bstrFrom(block.text).get());
  });
}

template <typename Char>
void getText(const MessageCall& call, PlayerMember member, Member<BSTR*> get) {
  run<StringOutBlock<Char>>(call, member, [&](IShockwaveFlash& player, StringOutBlock<Char>& block) {
    return answerText<Char>(call, [&](BSTR* out) { return (player.*get)(out); }, block.buffer, block.length);
  });
}

// Messages with a text form: `ansiCode` is the ANSI code of the pair.
template <typename Char>
void textMessage(const MessageCall& call, UINT ansiCode) {
  using I = IShockwaveFlash;
  switch (ansiCode) {
    case DEF_MSG_LOAD_MOVIE_A:
      return run<LoadMovieBlock<Char>>(call, M::LoadMovie, [](I& player, LoadMovieBlock<Char>& block) {
        return player.LoadMovie(block.layer, bstrFrom(block.url).get());
      });
    case DEF_MSG_TGOTO_FRAME_A:
      return run<TargetValueBlock<Char>>(call, M::TGotoFrame, [](I& player, TargetValueBlock<Char>& block) {
        return player.TGotoFrame(bstrFrom(block.target).get(), block.value);
      });
    case DEF_MSG_TGOTO_LABEL_A:
      return run<TwoStringBlock<Char>>(call, M::TGotoLabel, [](I& player, TwoStringBlock<Char>& block) {
        return player.TGotoLabel(bstrFrom(block.first).get(), bstrFrom(block.second).get());
      });
    case DEF_MSG_TCURRENT_FRAME_A:
      return run<TargetValueBlock<Char>>(call, M::TCurrentFrame, [](I& player, TargetValueBlock<Char>& block) {
        long frame = 0;
        const HRESULT result = player.TCurrentFrame(bstrFrom(block.target).get(), &frame);
        if (SUCCEEDED(result)) block.value = frame;
        return result;
      });
    case DEF_MSG_TCURRENT_LABEL_A:
      return run<NamedTextOutBlock<Char>>(call, M::TCurrentLabel, [&](I& player, NamedTextOutBlock<Char>& block) {
        OwnedBstr target = bstrFrom(block.name);
        return answerText<Char>(
            call, [&](BSTR* out) { return player.TCurrentLabel(target.get(), out); }, block.buffer, block.length);
      });
    case DEF_MSG_TPLAY_A:
      return run<TargetBlock<Char>>(
          call, M::TPlay, [](I& player, TargetBlock<Char>& block) { return player.TPlay(bstrFrom(block.target).get()); });
    case DEF_MSG_TSTOP_PLAY_A:
      return run<TargetBlock<Char>>(call, M::TStopPlay, [](I& player, TargetBlock<Char>& block) {
        return player.TStopPlay(bstrFrom(block.target).get());
      });
    case DEF_MSG_SET_VARIABLE_A:
      return run<TwoStringBlock<Char>>(call, M::SetVariable, [](I& player, TwoStringBlock<Char>& block) {
        return player.SetVariable(bstrFrom(block.first).get(), bstrFrom(block.second).get());
      });
    case DEF_MSG_GET_VARIABLE_A:
      return run<NamedTextOutBlock<Char>>(call, M::GetVariable, [&](I& player, NamedTextOutBlock<Char>& block) {
        OwnedBstr name = bstrFrom(block.name);
        return answerText<Char>(
            call, [&](BSTR* out) { return player.GetVariable(name.get(), out); }, block.buffer, block.length);
      });
    case DEF_MSG_TSET_PROPERTY_A:
      return run<SetPropertyBlock<Char>>(call, M::TSetProperty, [](I& player, SetPropertyBlock<Char>& block) {
        return player.TSetProperty(bstrFrom(block.target).get(), block.property, bstrFrom(block.value).get());
      });
    case DEF_MSG_TGET_PROPERTY_A:
      return run<GetPropertyBlock<Char>>(call, M::TGetProperty, [&](I& player, GetPropertyBlock<Char>& block) {
        OwnedBstr target = bstrFrom(block.target);
        return answerText<Char>(
            call, [&](BSTR* out) { return player.TGetProperty(target.get(), block.property, out); }, block.buffer,
            block.length);
      });
    case DEF_MSG_TCALL_FRAME_A:
      return run<TargetValueBlock<Char>>(call, M::TCallFrame, [](I& player, TargetValueBlock<Char>& block) {
        return player.TCallFrame(bstrFrom(block.target).get(), block.value);
      });
    case DEF_MSG_TCALL_LABEL_A:
      return run<TwoStringBlock<Char>>(call, M::TCallLabel, [](I& player, TwoStringBlock<Char>& block) {
        return player.TCallLabel(bstrFrom(block.first).get(), bstrFrom(block.second).get());
      });
    case DEF_MSG_TSET_PROPERTY_NUM_A:
      return run<PropertyNumberBlock<Char>>(call, M::TSetPropertyNum, [](I& player, PropertyNumberBlock<Char>& block) {
        return player.TSetPropertyNum(bstrFrom(block.target).get(), block.property, block.value);
      });
    case DEF_MSG_TGET_PROPERTY_NUM_A:
    case DEF_MSG_TGET_PROPERTY_AS_NUMBER_A: {
      const bool asNumber = ansiCode == DEF_MSG_TGET_PROPERTY_AS_NUMBER_A;
      return run<PropertyNumberBlock<Char>>(
          call, asNumber ? M::TGetPropertyAsNumber : M::TGetPropertyNum,
          [asNumber](I& player, PropertyNumberBlock<Char>& block) {
            OwnedBstr target = bstrFrom(block.target);
            double value = 0;
            const HRESULT result = asNumber ? player.TGetPropertyAsNumber(target.get(), block.property, &value)
                                            : player.TGetPropertyNum(target.get(), block.property, &value);
            if (SUCCEEDED(result)) block.value = value;
            return result;
          });
    }
    case DEF_MSG_PUT_MOVIE_A: return putText<Char>(call, M::Movie, &I::put_Movie);
    case DEF_MSG_GET_MOVIE_A: return getText<Char>(call, M::Movie, &I::get_Movie);
    case DEF_MSG_PUT_WMODE_A: return putText<Char>(call, M::WMode, &I::put_WMode);
    case DEF_MSG_GET_WMODE_A: return getText<Char>(call, M::WMode, &I::get_WMode);
    case DEF_MSG_PUT_SALIGN_A: return putText<Char>(call, M::SAlign, &I::put_SAlign);
    case DEF_MSG_GET_SALIGN_A: return getText<Char>(call, M::SAlign, &I::get_SAlign);
    case DEF_MSG_PUT_BASE_A: return putText<Char>(call, M::Base, &I::put_Base);
    case DEF_MSG_GET_BASE_A: return getText<Char>(call, M::Base, &I::get_Base);
    case DEF_MSG_PUT_SCALE_A: return putText<Char>(call, M::Scale, &I::put_Scale);
    case DEF_MSG_GET_SCALE_A: return getText<Char>(call, M::Scale, &I::get_Scale);
    case DEF_MSG_PUT_BGCOLOR_A: return putText<Char>(call, M::BGColor, &I::put_BGColor);
    case DEF_MSG_GET_BGCOLOR_A: return getText<Char>(call, M::BGColor, &I::get_BGColor);
    case DEF_MSG_PUT_QUALITY2_A: return putText<Char>(call, M::Quality2, &I::put_Quality2);
    case DEF_MSG_GET_QUALITY2_A: return getText<Char>(call, M::Quality2, &I::get_Quality2);
    case DEF_MSG_PUT_SWREMOTE_A: return putText<Char>(call, M::SWRemote, &I::put_SWRemote);
    case DEF_MSG_GET_SWREMOTE_A: return getText<Char>(call, M::SWRemote, &I::get_SWRemote);
    case DEF_MSG_PUT_STACKING_A:
      return run<StringInBlock<Char>>(call, M::Stacking, [](I&, StringInBlock<Char>&) { return E_FAIL; });
    case DEF_MSG_GET_STACKING_A:
      return run<StringOutBlock<Char>>(call, M::Stacking, [](I&, StringOutBlock<Char>&) { return E_FAIL; });
    case DEF_MSG_PUT_FLASH_VARS_A: return putText<Char>(call, M::FlashVars, &I::put_FlashVars);
    case DEF_MSG_GET_FLASH_VARS_A: return getText<Char>(call, M::FlashVars, &I::get_FlashVars);
    case DEF_MSG_PUT_ALLOW_SCRIPT_ACCESS_A: return putText<Char>(call, M::AllowScriptAccess, &I::put_AllowScriptAccess);
    case DEF_MSG_GET_ALLOW_SCRIPT_ACCESS_A: return getText<Char>(call, M::AllowScriptAccess, &I::get_AllowScriptAccess);
    case DEF_MSG_PUT_MOVIE_DATA_A: return putText<Char>(call, M::MovieData, &I::put_MovieData);
    case DEF_MSG_GET_MOVIE_DATA_A: return getText<Char>(call, M::MovieData, &I::get_MovieData);
    default: return;
  }
}

// Messages without text.
void valueMessage(const MessageCall& call) {
  using I = IShockwaveFlash;
  switch (call.message) {
    case DEF_MSG_SET_ZOOM_RECT:
      return run<ZoomRectBlock>(call, M::SetZoomRect, [](I& player, ZoomRectBlock& block) {
        return player.SetZoomRect(block.left, block.top, block.right, block.bottom);
      });
    case DEF_MSG_ZOOM: return putValue<int>(call, M::Zoom, &I::Zoom);
    case DEF_MSG_PAN:
      return run<PanBlock>(
          call, M::Pan, [](I& player, PanBlock& block) { return player.Pan(block.x, block.y, block.mode); });
    case DEF_MSG_PLAY: return method<HresultBlock>(call, M::Play, &I::Play);
    case DEF_MSG_STOP: return method<HresultBlock>(call, M::Stop, &I::Stop);
    case DEF_MSG_BACK: return method<HresultBlock>(call, M::Back, &I::Back);
    case DEF_MSG_FORWARD: return method<HresultBlock>(call, M::Forward, &I::Forward);
    case DEF_MSG_REWIND: return method<HresultBlock>(call, M::Rewind, &I::Rewind);
    case DEF_MSG_STOP_PLAY: return method<HresultBlock>(call, M::StopPlay, &I::StopPlay);
    case DEF_MSG_GOTO_FRAME: return putValue<long>(call, M::GotoFrame, &I::GotoFrame);
    case DEF_MSG_CURRENT_FRAME: return getValue<long>(call, M::CurrentFrame, &I::CurrentFrame);
    case DEF_MSG_IS_PLAYING: return getValue<VARIANT_BOOL>(call, M::IsPlaying, &I::IsPlaying);
    case DEF_MSG_PERCENT_LOADED: return getValue<long>(call, M::PercentLoaded, &I::PercentLoaded);
    case DEF_MSG_FRAME_LOADED:
      return run<FrameLoadedBlock>(call, M::FrameLoaded, [](I& player, FrameLoadedBlock& block) {
        VARIANT_BOOL loaded = VARIANT_FALSE;
        const HRESULT result = player.FrameLoaded(block.frame, &loaded);
        if (SUCCEEDED(result)) block.loaded = loaded;
        return result;
      });
    case DEF_MSG_FLASH_VERSION: return getValue<long>(call, M::FlashVersion, &I::FlashVersion);
    case DEF_MSG_GET_READY_STATE: return getValue<long>(call, M::ReadyState, &I::get_ReadyState);
    case DEF_MSG_GET_TOTAL_FRAMES: return getValue<long>(call, M::TotalFrames, &I::get_TotalFrames);
    case DEF_MSG_PUT_PLAYING: return putValue<VARIANT_BOOL>(call, M::Playing, &I::put_Playing);
    case DEF_MSG_GET_PLAYING: return getValue<VARIANT_BOOL>(call, M::Playing, &I::get_Playing);
    case DEF_MSG_PUT_QUALITY: return putValue<int>(call, M::Quality, &I::put_Quality);
    case DEF_MSG_GET_QUALITY: return getValue<int>(call, M::Quality, &I::get_Quality);
    case DEF_MSG_PUT_SCALE_MODE: return putValue<int>(call, M::ScaleMode, &I::put_ScaleMode);
    case DEF_MSG_GET_SCALE_MODE: return getValue<int>(call, M::ScaleMode, &I::get_ScaleMode);
    case DEF_MSG_PUT_ALIGN_MODE: return putValue<int>(call, M::AlignMode, &I::put_AlignMode);
    case DEF_MSG_GET_ALIGN_MODE: return getValue<int>(call, M::AlignMode, &I::get_AlignMode);
    case DEF_MSG_PUT_BACKGROUND_COLOR: return putValue<long>(call, M::BackgroundColor, &I::put_BackgroundColor);
    case DEF_MSG_GET_BACKGROUND_COLOR: return getValue<long>(call, M::BackgroundColor, &I::get_BackgroundColor);
    case DEF_MSG_PUT_LOOP: return putValue<VARIANT_BOOL>(call, M::Loop, &I::put_Loop);
    case DEF_MSG_GET_LOOP: return getValue<VARIANT_BOOL>(call, M::Loop, &I::get_Loop);
    case DEF_MSG_PUT_FRAME_NUM: return putValue<long>(call, M::FrameNum, &I::put_FrameNum);
    case DEF_MSG_GET_FRAME_NUM: return getValue<long>(call, M::FrameNum, &I::get_FrameNum);
    case DEF_MSG_PUT_MENU: return putValue<VARIANT_BOOL>(call, M::Menu, &I::put_Menu);
    case DEF_MSG_GET_MENU: return getValue<VARIANT_BOOL>(call, M::Menu, &I::get_Menu);
    case DEF_MSG_PUT_DEVICE_FONT: return putValue<VARIANT_BOOL>(call, M::DeviceFont, &I::put_DeviceFont);
    case DEF_MSG_GET_DEVICE_FONT: return getValue<VARIANT_BOOL>(call, M::DeviceFont, &I::get_DeviceFont);
    case DEF_MSG_PUT_EMBED_MOVIE: return putValue<VARIANT_BOOL>(call, M::EmbedMovie, &I::put_EmbedMovie);
    case DEF_MSG_GET_EMBED_MOVIE: return getValue<VARIANT_BOOL>(call, M::EmbedMovie, &I::get_EmbedMovie);
    default: return;
  }
}

// The ranges of 0x1500-0x1574 whose messages come in ANSI (odd code) and Unicode pairs.
bool hasTextForms(UINT message) {
  struct Range {
    UINT first, last;
  };
  constexpr Range kRanges[] = {
      {DEF_MSG_LOAD_MOVIE_A, DEF_MSG_TGET_PROPERTY_AS_NUMBER_W},
      {DEF_MSG_PUT_MOVIE_A, DEF_MSG_GET_MOVIE_W},
      {DEF_MSG_PUT_WMODE_A, DEF_MSG_GET_SALIGN_W},
      {DEF_MSG_PUT_BASE_A, DEF_MSG_GET_SCALE_W},
      {DEF_MSG_PUT_BGCOLOR_A, DEF_MSG_GET_MOVIE_DATA_W},
  };
  for (const Range& range : kRanges)
    if (message >= range.first && message <= range.last) return true;
  return false;
}

// 0x140C: LRESULT 1 once the player is new enough to be asked, else 0. The caller frees the
// response BSTR, which is written only when the call did not fail.
LRESULT callFunction(IShockwaveFlash* control, CallFunctionBlock& block) {
  block.result = E_FAIL;
  if (control == nullptr) return 0;
  if (!playerHas(control, M::CallFunction)) {
    block.result = E_NOTIMPL;
    return 0;
  }
  OwnedBstr request(::SysAllocString(block.request ? block.request : L""));
  OwnedBstr response;
  block.result = control->CallFunction(request.get(), response.out());
  if (SUCCEEDED(block.result) && block.response) *block.response = response.release();
  return 1;
}

template <typename Char>
LRESULT setReturnValue(IShockwaveFlash* control, SetReturnValueBlock<Char>& block) {
  block.result = E_FAIL;
  if (control == nullptr) return 0;
  if (!playerHas(control, M::SetReturnValue)) {
    block.result = E_NOTIMPL;
    return 0;
  }
  block.result = control->SetReturnValue(bstrFrom(block.value).get());
  return 1;
}

}  // namespace

// A null parameter block leaves nothing to report: the message is claimed with LRESULT 0.
bool handlePlayerMessage(control::IShockwaveFlash* control, UINT message, LPARAM block, LRESULT& result) {
  const bool hostMessage =
      message == DEF_MSG_CALL_FUNCTION || message == DEF_MSG_SET_RETURN_VALUE_A || message == DEF_MSG_SET_RETURN_VALUE_W;
  if (!hostMessage && (message < kFirstPlayerMessage || message > kLastPlayerMessage)) return false;
  result = 0;
  if (block == 0) return true;
  switch (message) {
    case DEF_MSG_CALL_FUNCTION:
      result = callFunction(control, *reinterpret_cast<CallFunctionBlock*>(block));
      return true;
    case DEF_MSG_SET_RETURN_VALUE_A:
      result = setReturnValue(control, *reinterpret_cast<SetReturnValueBlock<char>*>(block));
      return true;
    case DEF_MSG_SET_RETURN_VALUE_W:
      result = setReturnValue(control, *reinterpret_cast<SetReturnValueBlock<wchar_t>*>(block));
      return true;
    default: break;
  }
  const MessageCall call{control, message, block};
  if (!hasTextForms(message)) {
    valueMessage(call);
  } else if (message & 1) {
    textMessage<char>(call, message);
  } else {
    textMessage<wchar_t>(call, message - 1);
  }
  result = 1;
  return true;
}

}  // namespace kov::player
