// A player control of any version that records every member call with its input arguments
// ("TSetProperty(\"t\",3,\"v\")") and answers each output with a fixed value.
#pragma once
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <string>
#include <vector>

#include "player/reported_text_lengths.h"
#include "win/flash_interface.h"

namespace kov::test {

class FakePlayer final : public control::IShockwaveFlash {
 public:
  static constexpr long kNumber = 7;
  static constexpr double kDouble = 6.25;
  static constexpr const wchar_t* kText = L"fake";

  // Reports `major` in bits 16-23 of FlashVersion, with other bits set around it.
  // The fake is released as a control host releases its control: the text lengths reported
  // for it are forgotten.
  ~FakePlayer() { player::forgetReportedTextLengths(this); }
  explicit FakePlayer(int major) : version_(static_cast<long>(0x5A000000u | (static_cast<unsigned>(major) << 16) | 0x0102u)) {}

  std::vector<std::wstring> calls;  // FlashVersion included
  HRESULT answer = S_OK;            // what every member other than FlashVersion returns
  std::wstring text = kText;        // every text output

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == control::kIidShockwaveFlash) *out = this;
    if (*out == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override { return --references_; }  // owned by the test
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE get_ReadyState(long* state) override { output(state); return record(__func__); }
  HRESULT STDMETHODCALLTYPE get_TotalFrames(long* frames) override { output(frames); return record(__func__); }
  HRESULT STDMETHODCALLTYPE get_Playing(VARIANT_BOOL* playing) override { output(playing); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_Playing(VARIANT_BOOL playing) override { return record(__func__, playing); }
  HRESULT STDMETHODCALLTYPE get_Quality(int* quality) override { output(quality); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_Quality(int quality) override { return record(__func__, quality); }
  HRESULT STDMETHODCALLTYPE get_ScaleMode(int* mode) override { output(mode); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_ScaleMode(int mode) override { return record(__func__, mode); }
  HRESULT STDMETHODCALLTYPE get_AlignMode(int* mode) override { output(mode); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_AlignMode(int mode) override { return record(__func__, mode); }
  HRESULT STDMETHODCALLTYPE get_BackgroundColor(long* rgb) override { output(rgb); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_BackgroundColor(long rgb) override { return record(__func__, rgb); }
  HRESULT STDMETHODCALLTYPE get_Loop(VARIANT_BOOL* loop) override { output(loop); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_Loop(VARIANT_BOOL loop) override { return record(__func__, loop); }
  HRESULT STDMETHODCALLTYPE get_Movie(BSTR* url) override { output(url); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_Movie(BSTR url) override { return record(__func__, url); }
  HRESULT STDMETHODCALLTYPE get_FrameNum(long* frame) override { output(frame); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_FrameNum(long frame) override { return record(__func__, frame); }
  HRESULT STDMETHODCALLTYPE SetZoomRect(long left, long top, long right, long bottom) override { return record(__func__, left, top, right, bottom); }
  HRESULT STDMETHODCALLTYPE Zoom(int factor) override { return record(__func__, factor); }
  HRESULT STDMETHODCALLTYPE Pan(long x, long y, int mode) override { return record(__func__, x, y, mode); }
  HRESULT STDMETHODCALLTYPE Play() override { return record(__func__); }
  HRESULT STDMETHODCALLTYPE Stop() override { return record(__func__); }
  HRESULT STDMETHODCALLTYPE Back() override { return record(__func__); }
  HRESULT STDMETHODCALLTYPE Forward() override { return record(__func__); }
  HRESULT STDMETHODCALLTYPE Rewind() override { return record(__func__); }
  HRESULT STDMETHODCALLTYPE StopPlay() override { return record(__func__); }
  HRESULT STDMETHODCALLTYPE GotoFrame(long frame) override { return record(__func__, frame); }
  HRESULT STDMETHODCALLTYPE CurrentFrame(long* frame) override { output(frame); return record(__func__); }
  HRESULT STDMETHODCALLTYPE IsPlaying(VARIANT_BOOL* playing) override { output(playing); return record(__func__); }
  HRESULT STDMETHODCALLTYPE PercentLoaded(long* percent) override { output(percent); return record(__func__); }
  HRESULT STDMETHODCALLTYPE FrameLoaded(long frame, VARIANT_BOOL* loaded) override { output(loaded); return record(__func__, frame); }
  HRESULT STDMETHODCALLTYPE FlashVersion(long* version) override { return flashVersion(version); }
  HRESULT STDMETHODCALLTYPE get_WMode(BSTR* mode) override { output(mode); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_WMode(BSTR mode) override { return record(__func__, mode); }
  HRESULT STDMETHODCALLTYPE get_SAlign(BSTR* align) override { output(align); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_SAlign(BSTR align) override { return record(__func__, align); }
  HRESULT STDMETHODCALLTYPE get_Menu(VARIANT_BOOL* menu) override { output(menu); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_Menu(VARIANT_BOOL menu) override { return record(__func__, menu); }
  HRESULT STDMETHODCALLTYPE get_Base(BSTR* base) override { output(base); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_Base(BSTR base) override { return record(__func__, base); }
  HRESULT STDMETHODCALLTYPE get_Scale(BSTR* scale) override { output(scale); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_Scale(BSTR scale) override { return record(__func__, scale); }
  HRESULT STDMETHODCALLTYPE get_DeviceFont(VARIANT_BOOL* deviceFont) override { output(deviceFont); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_DeviceFont(VARIANT_BOOL deviceFont) override { return record(__func__, deviceFont); }
  HRESULT STDMETHODCALLTYPE get_EmbedMovie(VARIANT_BOOL* embed) override { output(embed); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_EmbedMovie(VARIANT_BOOL embed) override { return record(__func__, embed); }
  HRESULT STDMETHODCALLTYPE get_BGColor(BSTR* color) override { output(color); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_BGColor(BSTR color) override { return record(__func__, color); }
  HRESULT STDMETHODCALLTYPE get_Quality2(BSTR* quality) override { output(quality); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_Quality2(BSTR quality) override { return record(__func__, quality); }
  HRESULT STDMETHODCALLTYPE LoadMovie(int layer, BSTR url) override { return record(__func__, layer, url); }
  HRESULT STDMETHODCALLTYPE TGotoFrame(BSTR target, long frame) override { return record(__func__, target, frame); }
  HRESULT STDMETHODCALLTYPE TGotoLabel(BSTR target, BSTR label) override { return record(__func__, target, label); }
  HRESULT STDMETHODCALLTYPE TCurrentFrame(BSTR target, long* frame) override { output(frame); return record(__func__, target); }
  HRESULT STDMETHODCALLTYPE TCurrentLabel(BSTR target, BSTR* label) override { output(label); return record(__func__, target); }
  HRESULT STDMETHODCALLTYPE TPlay(BSTR target) override { return record(__func__, target); }
  HRESULT STDMETHODCALLTYPE TStopPlay(BSTR target) override { return record(__func__, target); }
  HRESULT STDMETHODCALLTYPE SetVariable(BSTR name, BSTR value) override { return record(__func__, name, value); }
  HRESULT STDMETHODCALLTYPE GetVariable(BSTR name, BSTR* value) override { output(value); return record(__func__, name); }
  HRESULT STDMETHODCALLTYPE TSetProperty(BSTR target, int property, BSTR value) override { return record(__func__, target, property, value); }
  HRESULT STDMETHODCALLTYPE TGetProperty(BSTR target, int property, BSTR* value) override { output(value); return record(__func__, target, property); }
  HRESULT STDMETHODCALLTYPE TCallFrame(BSTR target, int frame) override { return record(__func__, target, frame); }
  HRESULT STDMETHODCALLTYPE TCallLabel(BSTR target, BSTR label) override { return record(__func__, target, label); }
  HRESULT STDMETHODCALLTYPE TSetPropertyNum(BSTR target, int property, double value) override { return record(__func__, target, property, value); }
  HRESULT STDMETHODCALLTYPE TGetPropertyNum(BSTR target, int property, double* value) override { output(value); return record(__func__, target, property); }
  HRESULT STDMETHODCALLTYPE TGetPropertyAsNumber(BSTR target, int property, double* value) override { output(value); return record(__func__, target, property); }
  HRESULT STDMETHODCALLTYPE get_SWRemote(BSTR* remote) override { output(remote); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_SWRemote(BSTR remote) override { return record(__func__, remote); }
  HRESULT STDMETHODCALLTYPE get_FlashVars(BSTR* vars) override { output(vars); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_FlashVars(BSTR vars) override { return record(__func__, vars); }
  HRESULT STDMETHODCALLTYPE get_AllowScriptAccess(BSTR* access) override { output(access); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_AllowScriptAccess(BSTR access) override { return record(__func__, access); }
  HRESULT STDMETHODCALLTYPE get_MovieData(BSTR* data) override { output(data); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_MovieData(BSTR data) override { return record(__func__, data); }
  HRESULT STDMETHODCALLTYPE get_InlineData(IUnknown** data) override { output(data); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_InlineData(IUnknown* data) override { return record(__func__, static_cast<long>(data != nullptr)); }
  HRESULT STDMETHODCALLTYPE get_SeamlessTabbing(VARIANT_BOOL* seamless) override { output(seamless); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_SeamlessTabbing(VARIANT_BOOL seamless) override { return record(__func__, seamless); }
  HRESULT STDMETHODCALLTYPE EnforceLocalSecurity() override { return record(__func__); }
  HRESULT STDMETHODCALLTYPE get_Profile(VARIANT_BOOL* profile) override { output(profile); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_Profile(VARIANT_BOOL profile) override { return record(__func__, profile); }
  HRESULT STDMETHODCALLTYPE get_ProfileAddress(BSTR* address) override { output(address); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_ProfileAddress(BSTR address) override { return record(__func__, address); }
  HRESULT STDMETHODCALLTYPE get_ProfilePort(long* port) override { output(port); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_ProfilePort(long port) override { return record(__func__, port); }
  HRESULT STDMETHODCALLTYPE CallFunction(BSTR request, BSTR* response) override { output(response); return record(__func__, request); }
  HRESULT STDMETHODCALLTYPE SetReturnValue(BSTR returnValue) override { return record(__func__, returnValue); }
  HRESULT STDMETHODCALLTYPE DisableLocalSecurity() override { return record(__func__); }
  HRESULT STDMETHODCALLTYPE get_AllowNetworking(BSTR* networking) override { output(networking); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_AllowNetworking(BSTR networking) override { return record(__func__, networking); }
  HRESULT STDMETHODCALLTYPE get_AllowFullScreen(BSTR* fullScreen) override { output(fullScreen); return record(__func__); }
  HRESULT STDMETHODCALLTYPE put_AllowFullScreen(BSTR fullScreen) override { return record(__func__, fullScreen); }

 private:
  static std::wstring argument(BSTR text) { return L"\"" + std::wstring(text ? text : L"(null)") + L"\""; }
  static std::wstring argument(double value) {
    wchar_t buffer[32];
    std::swprintf(buffer, 32, L"%g", value);
    return buffer;
  }
  static std::wstring argument(long value) { return std::to_wstring(value); }
  static std::wstring argument(int value) { return std::to_wstring(value); }
  static std::wstring argument(short value) { return std::to_wstring(value); }

  template <typename... Args>
  HRESULT record(const char* name, Args... args) {
    std::wstring call(name, name + std::char_traits<char>::length(name));
    std::wstring list;
    ((list += (list.empty() ? L"" : L",") + argument(args)), ...);
    calls.push_back(call + L"(" + list + L")");
    return answer;
  }
  HRESULT flashVersion(long* version) {
    calls.push_back(L"FlashVersion()");
    *version = version_;
    return S_OK;
  }
  void output(long* value) { *value = kNumber; }
  void output(int* value) { *value = kNumber; }
  void output(VARIANT_BOOL* value) { *value = VARIANT_TRUE; }
  void output(double* value) { *value = kDouble; }
  void output(BSTR* value) { *value = ::SysAllocString(text.c_str()); }
  void output(IUnknown** value) { *value = nullptr; }

  long version_;
  ULONG references_ = 1;
};

}  // namespace kov::test
