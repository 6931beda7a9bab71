// The player control: one COM object with one reference count that carries every interface a
// container uses (scripting, events, OLE embedding, in-place activation windowed and
// windowless, drawing, persistence) around one movie engine. Everything runs on the thread that
// created it; bind callbacks from other threads only post messages to its message window.
#pragma once
#include <windows.h>
#include <ocidl.h>
#include <oleidl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connection_point.h"
#include "win/flash_interface.h"
#include "player/player.h"
#include "trace_log.h"
#include "win/com_ptr.h"

namespace kov::control {

class EngineHost;
class SoundOutput;
class UrlLoad;

enum class WindowMode { Window, Opaque, Transparent };

class Control final : public IShockwaveFlash,
                      public IConnectionPointContainer,
                      public IOleObject,
                      public IOleControl,
                      public IOleInPlaceObjectWindowless,
                      public IOleInPlaceActiveObject,
                      public IViewObjectEx,
                      public IObjectWithSite,
                      public IPersistStreamInit,
                      public IPersistPropertyBag {
 public:
  static HRESULT create(REFIID iid, void** out);

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID iid, LCID lcid, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                   UINT* argError) override;

  // IShockwaveFlash
  HRESULT STDMETHODCALLTYPE get_ReadyState(long* state) override;
  HRESULT STDMETHODCALLTYPE get_TotalFrames(long* frames) override;
  HRESULT STDMETHODCALLTYPE get_Playing(VARIANT_BOOL* playing) override;
  HRESULT STDMETHODCALLTYPE put_Playing(VARIANT_BOOL playing) override;
  HRESULT STDMETHODCALLTYPE get_Quality(int* quality) override;
  HRESULT STDMETHODCALLTYPE put_Quality(int quality) override;
  HRESULT STDMETHODCALLTYPE get_ScaleMode(int* mode) override;
  HRESULT STDMETHODCALLTYPE put_ScaleMode(int mode) override;
  HRESULT STDMETHODCALLTYPE get_AlignMode(int* mode) override;
  HRESULT STDMETHODCALLTYPE put_AlignMode(int mode) override;
  HRESULT STDMETHODCALLTYPE get_BackgroundColor(long* rgb) override;
  HRESULT STDMETHODCALLTYPE put_BackgroundColor(long rgb) override;
  HRESULT STDMETHODCALLTYPE get_Loop(VARIANT_BOOL* loop) override;
  HRESULT STDMETHODCALLTYPE put_Loop(VARIANT_BOOL loop) override;
  HRESULT STDMETHODCALLTYPE get_Movie(BSTR* url) override;
  HRESULT STDMETHODCALLTYPE put_Movie(BSTR url) override;
  HRESULT STDMETHODCALLTYPE get_FrameNum(long* frame) override;
  HRESULT STDMETHODCALLTYPE put_FrameNum(long frame) override;
  HRESULT STDMETHODCALLTYPE SetZoomRect(long left, long top, long right, long bottom) override;
  HRESULT STDMETHODCALLTYPE Zoom(int factor) override;
  HRESULT STDMETHODCALLTYPE Pan(long x, long y, int mode) override;
  HRESULT STDMETHODCALLTYPE Play() override;
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE Back() override;
  HRESULT STDMETHODCALLTYPE Forward() override;
  HRESULT STDMETHODCALLTYPE Rewind() override;
  HRESULT STDMETHODCALLTYPE StopPlay() override;
  HRESULT STDMETHODCALLTYPE GotoFrame(long frame) override;
  HRESULT STDMETHODCALLTYPE CurrentFrame(long* frame) override;
  HRESULT STDMETHODCALLTYPE IsPlaying(VARIANT_BOOL* playing) override;
  HRESULT STDMETHODCALLTYPE PercentLoaded(long* percent) override;
  HRESULT STDMETHODCALLTYPE FrameLoaded(long frame, VARIANT_BOOL* loaded) override;
  HRESULT STDMETHODCALLTYPE FlashVersion(long* version) override;
  HRESULT STDMETHODCALLTYPE get_WMode(BSTR* mode) override;
  HRESULT STDMETHODCALLTYPE put_WMode(BSTR mode) override;
  HRESULT STDMETHODCALLTYPE get_SAlign(BSTR* align) override;
  HRESULT STDMETHODCALLTYPE put_SAlign(BSTR align) override;
  HRESULT STDMETHODCALLTYPE get_Menu(VARIANT_BOOL* menu) override;
  HRESULT STDMETHODCALLTYPE put_Menu(VARIANT_BOOL menu) override;
  HRESULT STDMETHODCALLTYPE get_Base(BSTR* base) override;
  HRESULT STDMETHODCALLTYPE put_Base(BSTR base) override;
  HRESULT STDMETHODCALLTYPE get_Scale(BSTR* scale) override;
  HRESULT STDMETHODCALLTYPE put_Scale(BSTR scale) override;
  HRESULT STDMETHODCALLTYPE get_DeviceFont(VARIANT_BOOL* deviceFont) override;
  HRESULT STDMETHODCALLTYPE put_DeviceFont(VARIANT_BOOL deviceFont) override;
  HRESULT STDMETHODCALLTYPE get_EmbedMovie(VARIANT_BOOL* embed) override;
  HRESULT STDMETHODCALLTYPE put_EmbedMovie(VARIANT_BOOL embed) override;
  HRESULT STDMETHODCALLTYPE get_BGColor(BSTR* color) override;
  HRESULT STDMETHODCALLTYPE put_BGColor(BSTR color) override;
  HRESULT STDMETHODCALLTYPE get_Quality2(BSTR* quality) override;
  HRESULT STDMETHODCALLTYPE put_Quality2(BSTR quality) override;
  HRESULT STDMETHODCALLTYPE LoadMovie(int layer, BSTR url) override;
  HRESULT STDMETHODCALLTYPE TGotoFrame(BSTR target, long frame) override;
  HRESULT STDMETHODCALLTYPE TGotoLabel(BSTR target, BSTR label) override;
  HRESULT STDMETHODCALLTYPE TCurrentFrame(BSTR target, long* frame) override;
  HRESULT STDMETHODCALLTYPE TCurrentLabel(BSTR target, BSTR* label) override;
  HRESULT STDMETHODCALLTYPE TPlay(BSTR target) override;
  HRESULT STDMETHODCALLTYPE TStopPlay(BSTR target) override;
  HRESULT STDMETHODCALLTYPE SetVariable(BSTR name, BSTR value) override;
  HRESULT STDMETHODCALLTYPE GetVariable(BSTR name, BSTR* value) override;
  HRESULT STDMETHODCALLTYPE TSetProperty(BSTR target, int property, BSTR value) override;
  HRESULT STDMETHODCALLTYPE TGetProperty(BSTR target, int property, BSTR* value) override;
  HRESULT STDMETHODCALLTYPE TCallFrame(BSTR target, int frame) override;
  HRESULT STDMETHODCALLTYPE TCallLabel(BSTR target, BSTR label) override;
  HRESULT STDMETHODCALLTYPE TSetPropertyNum(BSTR target, int property, double value) override;
  HRESULT STDMETHODCALLTYPE TGetPropertyNum(BSTR target, int property, double* value) override;
  HRESULT STDMETHODCALLTYPE TGetPropertyAsNumber(BSTR target, int property,
                                                 double* value) override;
  HRESULT STDMETHODCALLTYPE get_SWRemote(BSTR* remote) override;
  HRESULT STDMETHODCALLTYPE put_SWRemote(BSTR remote) override;
  HRESULT STDMETHODCALLTYPE get_FlashVars(BSTR* vars) override;
  HRESULT STDMETHODCALLTYPE put_FlashVars(BSTR vars) override;
  HRESULT STDMETHODCALLTYPE get_AllowScriptAccess(BSTR* access) override;
  HRESULT STDMETHODCALLTYPE put_AllowScriptAccess(BSTR access) override;
  HRESULT STDMETHODCALLTYPE get_MovieData(BSTR* data) override;
  HRESULT STDMETHODCALLTYPE put_MovieData(BSTR data) override;
  HRESULT STDMETHODCALLTYPE get_InlineData(IUnknown** data) override;
  HRESULT STDMETHODCALLTYPE put_InlineData(IUnknown* data) override;
  HRESULT STDMETHODCALLTYPE get_SeamlessTabbing(VARIANT_BOOL* seamless) override;
  HRESULT STDMETHODCALLTYPE put_SeamlessTabbing(VARIANT_BOOL seamless) override;
  HRESULT STDMETHODCALLTYPE EnforceLocalSecurity() override;
  HRESULT STDMETHODCALLTYPE get_Profile(VARIANT_BOOL* profile) override;
  HRESULT STDMETHODCALLTYPE put_Profile(VARIANT_BOOL profile) override;
  HRESULT STDMETHODCALLTYPE get_ProfileAddress(BSTR* address) override;
  HRESULT STDMETHODCALLTYPE put_ProfileAddress(BSTR address) override;
  HRESULT STDMETHODCALLTYPE get_ProfilePort(long* port) override;
  HRESULT STDMETHODCALLTYPE put_ProfilePort(long port) override;
  HRESULT STDMETHODCALLTYPE CallFunction(BSTR request, BSTR* response) override;
  HRESULT STDMETHODCALLTYPE SetReturnValue(BSTR returnValue) override;
  HRESULT STDMETHODCALLTYPE DisableLocalSecurity() override;
  HRESULT STDMETHODCALLTYPE get_AllowNetworking(BSTR* networking) override;
  HRESULT STDMETHODCALLTYPE put_AllowNetworking(BSTR networking) override;
  HRESULT STDMETHODCALLTYPE get_AllowFullScreen(BSTR* fullScreen) override;
  HRESULT STDMETHODCALLTYPE put_AllowFullScreen(BSTR fullScreen) override;

  // IConnectionPointContainer
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** out) override;
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override;

  // IOleObject
  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override;
  HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override;
  HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR app, LPCOLESTR object) override;
  HRESULT STDMETHODCALLTYPE Close(DWORD saveOption) override;
  HRESULT STDMETHODCALLTYPE SetMoniker(DWORD which, IMoniker* moniker) override;
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject* data, BOOL creation, DWORD reserved) override;
  HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD reserved, IDataObject** data) override;
  HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG msg, IOleClientSite* site, LONG index,
                                   HWND parent, LPCRECT rect) override;
  HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** verbs) override;
  HRESULT STDMETHODCALLTYPE Update() override;
  HRESULT STDMETHODCALLTYPE IsUpToDate() override;
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE GetUserType(DWORD form, LPOLESTR* type) override;
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* sink, DWORD* connection) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD connection) override;
  HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** advise) override;
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override;
  HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE* palette) override;

  // IOleControl
  HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* info) override;
  HRESULT STDMETHODCALLTYPE OnMnemonic(MSG* msg) override;
  HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID dispid) override;
  HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL freeze) override;

  // IOleWindow, IOleInPlaceObject, IOleInPlaceObjectWindowless
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enter) override;
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
  HRESULT STDMETHODCALLTYPE UIDeactivate() override;
  HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT clip) override;
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override;
  HRESULT STDMETHODCALLTYPE OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam,
                                            LRESULT* result) override;
  HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget** target) override;

  // IOleInPlaceActiveObject
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG msg) override;
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL activate) override;
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL activate) override;
  HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window,
                                         BOOL frame) override;
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL enable) override;

  // IViewObject, IViewObject2, IViewObjectEx
  HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device,
                                 HDC targetDc, HDC drawDc, LPCRECTL bounds, LPCRECTL wBounds,
                                 BOOL(STDMETHODCALLTYPE* cont)(ULONG_PTR),
                                 ULONG_PTR contArg) override;
  HRESULT STDMETHODCALLTYPE GetColorSet(DWORD aspect, LONG index, void* aspectInfo,
                                        DVTARGETDEVICE* device, HDC targetDc,
                                        LOGPALETTE** colors) override;
  HRESULT STDMETHODCALLTYPE Freeze(DWORD aspect, LONG index, void* aspectInfo,
                                   DWORD* freeze) override;
  HRESULT STDMETHODCALLTYPE Unfreeze(DWORD freeze) override;
  HRESULT STDMETHODCALLTYPE SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
  HRESULT STDMETHODCALLTYPE GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* device,
                                      LPSIZEL size) override;
  HRESULT STDMETHODCALLTYPE GetRect(DWORD aspect, LPRECTL rect) override;
  HRESULT STDMETHODCALLTYPE GetViewStatus(DWORD* status) override;
  HRESULT STDMETHODCALLTYPE QueryHitPoint(DWORD aspect, LPCRECT bounds, POINT point,
                                          LONG closeHint, DWORD* hit) override;
  HRESULT STDMETHODCALLTYPE QueryHitRect(DWORD aspect, LPCRECT bounds, LPCRECT rect,
                                         LONG closeHint, DWORD* hit) override;
  HRESULT STDMETHODCALLTYPE GetNaturalExtent(DWORD aspect, LONG index, DVTARGETDEVICE* device,
                                             HDC targetDc, DVEXTENTINFO* info,
                                             LPSIZEL size) override;

  // IObjectWithSite
  HRESULT STDMETHODCALLTYPE SetSite(IUnknown* site) override;
  HRESULT STDMETHODCALLTYPE GetSite(REFIID iid, void** site) override;

  // IPersist, IPersistStreamInit, IPersistPropertyBag
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE IsDirty() override;
  HRESULT STDMETHODCALLTYPE Load(LPSTREAM stream) override;
  HRESULT STDMETHODCALLTYPE Save(LPSTREAM stream, BOOL clearDirty) override;
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;
  HRESULT STDMETHODCALLTYPE InitNew() override;
  HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* log) override;
  HRESULT STDMETHODCALLTYPE Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) override;

  // --- Engine side (EngineHost calls these) ---
  void engineLoadUrl(uint32_t requestId, const std::string& url,
                     const std::optional<std::string>& postData);
  void engineFsCommand(const std::u16string& command, const std::u16string& args);
  std::optional<std::u16string> engineFlashCall(const std::u16string& request);
  void engineTrace(const std::u16string& text);
  void engineError(const std::string& message);
  void engineInvalidate();
  SoundOutput& sound() { return *sound_; }

  // --- Window side (the control's windows call these) ---
  void onTimer();
  void onLoadNotification(uint32_t loadId);
  // WM_PAINT; a non-null `into` (the message's wParam) is a DC to paint into instead of the window.
  void onPaint(HWND window, HDC into);
  void onSize(int width, int height);
  // Mouse and keyboard messages in the control's coordinates; returns true when handled.
  bool onInput(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
  void onContextMenu(HWND owner, POINT screen);
  void onMenuCommand(UINT command);

 private:
  Control();
  ~Control();

  // Trace lines; the arguments are strings and numbers.
  void traceCall(const char* name, std::vector<TraceArg> args = {});
  void traceLine(const char* kind, const char* name, std::vector<TraceArg> args);

  void raiseReadyState(long state);
  void raiseProgress(long percent);
  // Fires an event on the sinks unless events are frozen.
  void fire(DISPID dispid, std::vector<VARIANT> args);

  struct PendingLoad;
  void startMovieLoad(const std::wstring& address, int level);
  // Hands bytes of a movie load to the engine as they arrive; false when the engine rejected
  // them (the load is then over).
  bool feedMovieLoad(uint32_t loadId, const std::vector<uint8_t>& bytes);
  void finishMovieLoad(PendingLoad done, HRESULT result);
  // The movie of a level went on the stage (its first frame is in).
  void movieStarted(int level, const std::wstring& address);
  std::wstring resolve(const std::wstring& address) const;
  void applyViewport();

  HRESULT activateInPlace(IOleClientSite* site, HWND parentHint, LPCRECT rect, bool uiActivate);
  void destroyChildWindow();
  void invalidateView();
  void restartFrameTimer();
  void render(HDC dc, const RECT& bounds, bool paintBackground);
  // Whether the movie covers the pixel at `x`, `y` of a `width` x `height` view (from a
  // transparent rendering kept until the view next changes).
  bool coversPixel(int width, int height, int x, int y);

  LONG refs_ = 1;

  std::unique_ptr<TraceLog> trace_;
  std::unique_ptr<EngineHost> host_;
  std::unique_ptr<SoundOutput> sound_;
  std::unique_ptr<kov::player::Player> player_;
  ConnectionPoint events_;
  HWND messageWindow_ = nullptr;
  HWND childWindow_ = nullptr;
  bool frozenEvents_ = false;  // IOleControl::FreezeEvents: events are dropped meanwhile

  // Properties.
  long readyState_ = kReadyComplete;
  int quality_ = 1;
  std::wstring quality2_ = L"High";
  int scaleMode_ = 0;
  int alignMode_ = 0;
  std::wstring salign_;
  std::wstring scale_ = L"ShowAll";
  long backgroundColor_ = -1;
  bool loop_ = true;
  bool autoPlay_ = true;
  std::wstring movie_;
  std::wstring movieUrl_;  // resolved address of the level-0 movie
  WindowMode windowMode_ = WindowMode::Window;
  std::wstring wmode_ = L"Window";
  bool menu_ = true;
  std::wstring base_;
  bool deviceFont_ = false;
  bool embedMovie_ = false;
  std::wstring swRemote_;
  std::wstring flashVars_;
  std::wstring allowScriptAccess_ = L"always";
  std::wstring movieData_;
  kov::win::ComPtr<IUnknown> inlineData_;
  bool seamlessTabbing_ = true;
  bool profile_ = false;
  std::wstring profileAddress_;
  long profilePort_ = 0;
  std::wstring allowNetworking_ = L"all";
  std::wstring allowFullScreen_ = L"false";

  // FlashCall replies: set by SetReturnValue while a FlashCall is delivered.
  int flashCallDepth_ = 0;
  std::optional<std::u16string> returnValue_;

  // Loads: level-0 and level movies, and engine requests, by load id.
  // Received bytes go to the engine as they arrive: movie loads through a load of their own
  // (engineLoad, begun with the first bytes), engine requests under the engine's request id.
  struct PendingLoad {
    std::shared_ptr<UrlLoad> load;
    bool movie = false;
    int level = 0;
    uint32_t engineRequest = 0;
    uint32_t engineLoad = 0;  // 0 = not begun
    bool started = false;     // the movie is on the stage
    std::vector<uint8_t> head;  // the first bytes (the SWF header, for progress)
    uint64_t received = 0;
    long lastPercent = -1;
  };
  std::map<uint32_t, PendingLoad> loads_;
  uint32_t nextLoadId_ = 1;

  // OLE embedding.
  kov::win::ComPtr<IOleClientSite> clientSite_;
  kov::win::ComPtr<IOleInPlaceSite> inPlaceSite_;
  kov::win::ComPtr<IOleInPlaceSiteWindowless> windowlessSite_;
  kov::win::ComPtr<IOleAdviseHolder> adviseHolder_;
  kov::win::ComPtr<IAdviseSink> viewSink_;
  DWORD viewAspects_ = 0;
  DWORD viewAdviseFlags_ = 0;
  kov::win::ComPtr<IUnknown> site_;
  bool inPlaceActive_ = false;
  bool uiActive_ = false;
  bool windowless_ = false;
  bool captured_ = false;
  RECT position_{0, 0, 0, 0};
  SIZEL extent_{0, 0};  // HIMETRIC
  ULONGLONG lastTick_ = 0;

  // Transparent rendering for hit tests; stale once the view changed.
  std::vector<uint8_t> coverage_;
  int coverageWidth_ = 0, coverageHeight_ = 0;
  bool coverageStale_ = true;
};

}  // namespace kov::control
