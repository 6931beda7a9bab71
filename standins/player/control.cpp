// The control's core: creation, reference counting, interface lookup, events, loads and the
// frame clock.
#include "control.h"

#include <oleauto.h>

#include <algorithm>

#include "connection_enumerators.h"
#include "control_window.h"
#include "engine_host.h"
#include "module.h"
#include "sound_output.h"
#include "text.h"
#include "url_loader.h"
#include "url_resolution.h"

namespace kov::control {

using kov::win::ComPtr;

namespace {

double nowMs() {
  LARGE_INTEGER frequency, counter;
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

VARIANT bstrArg(std::u16string_view text) {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = ::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                                  static_cast<UINT>(text.size()));
  return v;
}

VARIANT longArg(long value) {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

// Percent of a movie received: from the transfer's total when known, else from the file
// length in the SWF header.
long percentOf(uint64_t received, uint64_t total, const std::vector<uint8_t>& head) {
  if (total == 0 && head.size() >= 8 && head[1] == 'W' && head[2] == 'S' && head[0] == 'F') {
    total = static_cast<uint64_t>(head[4]) | (static_cast<uint64_t>(head[5]) << 8) |
            (static_cast<uint64_t>(head[6]) << 16) | (static_cast<uint64_t>(head[7]) << 24);
  }
  if (total == 0) return 0;
  return static_cast<long>(std::min<uint64_t>(100, received * 100 / total));
}

std::string hresultText(HRESULT hr) {
  char buffer[16];
  wsprintfA(buffer, "0x%08lX", static_cast<unsigned long>(hr));
  return buffer;
}

}  // namespace

HRESULT Control::create(REFIID iid, void** out) {
  auto* control = new (std::nothrow) Control();
  if (control == nullptr) return E_OUTOFMEMORY;
  HRESULT hr = control->QueryInterface(iid, out);
  control->Release();
  return hr;
}

Control::Control()
    : trace_(TraceLog::fromEnvironment()),
      host_(std::make_unique<EngineHost>(*this)),
      sound_(std::make_unique<SoundOutput>()),
      player_(std::make_unique<kov::player::Player>(*host_)),
      events_(this) {
  objectCreated();
  messageWindow_ = createMessageWindow(this);
}

Control::~Control() {
  for (auto& [id, pending] : loads_) {
    (void)id;
    pending.load->cancel();
  }
  loads_.clear();
  destroyControlWindow(childWindow_);
  destroyControlWindow(messageWindow_);
  sound_->stopAll();
  player_.reset();
  objectDestroyed();
}

HRESULT Control::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kIidShockwaveFlash) {
    *out = static_cast<IShockwaveFlash*>(this);
  } else if (iid == IID_IConnectionPointContainer) {
    *out = static_cast<IConnectionPointContainer*>(this);
  } else if (iid == IID_IOleObject) {
    *out = static_cast<IOleObject*>(this);
  } else if (iid == IID_IOleControl) {
    *out = static_cast<IOleControl*>(this);
  } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject ||
             iid == IID_IOleInPlaceObjectWindowless) {
    *out = static_cast<IOleInPlaceObjectWindowless*>(this);
  } else if (iid == IID_IOleInPlaceActiveObject) {
    *out = static_cast<IOleInPlaceActiveObject*>(this);
  } else if (iid == IID_IViewObject || iid == IID_IViewObject2 || iid == IID_IViewObjectEx) {
    *out = static_cast<IViewObjectEx*>(this);
  } else if (iid == IID_IObjectWithSite) {
    *out = static_cast<IObjectWithSite*>(this);
  } else if (iid == IID_IPersist || iid == IID_IPersistStreamInit) {
    *out = static_cast<IPersistStreamInit*>(this);
  } else if (iid == IID_IPersistPropertyBag) {
    *out = static_cast<IPersistPropertyBag*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG Control::AddRef() { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }

ULONG Control::Release() {
  LONG left = ::InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT Control::EnumConnectionPoints(IEnumConnectionPoints** out) {
  if (out == nullptr) return E_POINTER;
  *out = makeConnectionPointEnumerator({kov::win::ComPtr<IConnectionPoint>(&events_)});
  return S_OK;
}

HRESULT Control::FindConnectionPoint(REFIID iid, IConnectionPoint** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid != kDiidShockwaveFlashEvents) return kConnectNoConnection;
  *out = &events_;
  events_.AddRef();
  return S_OK;
}

// --- Trace and events ---

void Control::traceCall(const char* name, std::vector<TraceArg> args) {
  traceLine("call", name, std::move(args));
}

void Control::traceLine(const char* kind, const char* name, std::vector<TraceArg> args) {
  if (trace_) trace_->write(kind, name, args);
}

void Control::fire(DISPID dispid, std::vector<VARIANT> args) {
  if (frozenEvents_) {
    for (auto& arg : args) ::VariantClear(&arg);
    return;
  }
  ComPtr<IShockwaveFlash> keepAlive(this);
  events_.fire(dispid, std::move(args));
}

void Control::raiseReadyState(long state) {
  readyState_ = state;
  traceLine("event", "OnReadyStateChange", {static_cast<double>(state)});
  fire(kDispidOnReadyStateChange, {longArg(state)});
}

void Control::raiseProgress(long percent) {
  traceLine("event", "OnProgress", {static_cast<double>(percent)});
  fire(kDispidOnProgress, {longArg(percent)});
}

void Control::engineFsCommand(const std::u16string& command, const std::u16string& args) {
  traceLine("event", "FSCommand", {command, args});
  fire(kDispidFSCommand, {bstrArg(command), bstrArg(args)});
}

std::optional<std::u16string> Control::engineFlashCall(const std::u16string& request) {
  traceLine("event", "FlashCall", {request});
  std::optional<std::u16string> outer = std::move(returnValue_);
  returnValue_.reset();
  ++flashCallDepth_;
  fire(kDispidFlashCall, {bstrArg(request)});
  --flashCallDepth_;
  std::optional<std::u16string> reply = std::move(returnValue_);
  returnValue_ = std::move(outer);
  return reply;
}

void Control::engineTrace(const std::u16string& text) { traceLine("trace", "trace", {text}); }

void Control::engineError(const std::string& message) {
  traceLine("error", "error", {toU16(fromUtf8(message))});
}

void Control::engineInvalidate() { invalidateView(); }

// --- Loads ---

std::wstring Control::resolve(const std::wstring& address) const {
  wchar_t directory[MAX_PATH];
  DWORD length = ::GetCurrentDirectoryW(MAX_PATH, directory);
  std::wstring current(directory, length < MAX_PATH ? length : 0);
  return resolveAddress(address, base_, movieUrl_, current);
}

void Control::startMovieLoad(const std::wstring& address, int level) {
  // A newer load of the same level replaces one still running.
  for (auto it = loads_.begin(); it != loads_.end();) {
    if (it->second.movie && it->second.level == level) {
      it->second.load->cancel();
      if (it->second.engineLoad != 0) player_->cancelLoad(it->second.engineLoad);
      it = loads_.erase(it);
    } else {
      ++it;
    }
  }
  if (address.empty()) return;
  std::wstring resolved = resolve(address);
  uint32_t id = nextLoadId_++;
  PendingLoad pending;
  pending.load = std::make_shared<UrlLoad>(id, resolved, messageWindow_, kLoadNotifyMessage);
  pending.movie = true;
  pending.level = level;
  auto load = pending.load;
  loads_.emplace(id, std::move(pending));
  if (level == 0) raiseReadyState(kReadyLoading);
  load->start(std::nullopt, isAbsoluteLocalPath(address));
}

void Control::engineLoadUrl(uint32_t requestId, const std::string& url,
                            const std::optional<std::string>& postData) {
  std::wstring resolved = resolve(fromUtf8(url));
  uint32_t id = nextLoadId_++;
  PendingLoad pending;
  pending.load = std::make_shared<UrlLoad>(id, resolved, messageWindow_, kLoadNotifyMessage);
  pending.engineRequest = requestId;
  auto load = pending.load;
  loads_.emplace(id, std::move(pending));
  load->start(postData, isAbsoluteLocalPath(fromUtf8(url)));
}

void Control::onLoadNotification(uint32_t loadId) {
  auto it = loads_.find(loadId);
  if (it == loads_.end()) return;
  ComPtr<IShockwaveFlash> keepAlive(this);
  std::shared_ptr<UrlLoad> load = it->second.load;
  UrlLoad::Snapshot snapshot = load->drain();
  {
    PendingLoad& pending = it->second;
    pending.received += snapshot.newBytes.size();
    size_t headBytes = std::min<size_t>(snapshot.newBytes.size(), 8 - std::min<size_t>(8, pending.head.size()));
    pending.head.insert(pending.head.end(), snapshot.newBytes.begin(), snapshot.newBytes.begin() + headBytes);
  }
  // A sink or a script may start another load from inside an event, which drops this one.
  auto current = [&]() -> PendingLoad* {
    auto found = loads_.find(loadId);
    return found != loads_.end() && found->second.load == load ? &found->second : nullptr;
  };
  if (it->second.movie && it->second.level == 0) {
    if (snapshot.started && readyState_ == kReadyLoading) raiseReadyState(kReadyUninitialized);
    PendingLoad* pending = current();
    if (pending && pending->received > 0 && readyState_ == kReadyUninitialized)
      raiseReadyState(kReadyLoaded);
  }
  PendingLoad* pending = current();
  if (pending && pending->movie && !snapshot.newBytes.empty()) {
    long percent = percentOf(snapshot.received, snapshot.total, pending->head);
    if (percent != pending->lastPercent && !(snapshot.finished && percent == 100)) {
      pending->lastPercent = percent;
      raiseProgress(percent);
    }
  }
  pending = current();
  if (pending != nullptr && !snapshot.newBytes.empty()) {
    if (pending->movie) {
      if (!feedMovieLoad(loadId, snapshot.newBytes)) {
        load->cancel();
        if (current() != nullptr) loads_.erase(loadId);
        return;
      }
    } else {
      player_->appendLoad(pending->engineRequest, snapshot.newBytes.data(), snapshot.newBytes.size());
    }
  }
  pending = current();
  if (pending == nullptr || !snapshot.finished) return;

  PendingLoad done = std::move(*pending);
  loads_.erase(loadId);
  bool ok = SUCCEEDED(snapshot.result) && snapshot.result != S_FALSE;
  if (!done.movie) {
    if (!ok) {
      engineError("load failed: " + toUtf8(done.load->address()) + " (" +
                  hresultText(snapshot.result) + ")");
    }
    player_->finishLoad(done.engineRequest, ok);
    return;
  }
  finishMovieLoad(std::move(done), ok ? S_OK : snapshot.result);
}

bool Control::feedMovieLoad(uint32_t loadId, const std::vector<uint8_t>& bytes) {
  PendingLoad& pending = loads_.at(loadId);
  if (pending.engineLoad == 0) {
    if (pending.level == 0) {
      player_->setFlashVars(toU16(flashVars_));
      if (!base_.empty()) player_->setBase(toUtf8(base_));
    }
    pending.engineLoad = player_->beginLoad(toUtf8(pending.load->address()), pending.level);
  }
  int level = pending.level;
  std::wstring address = pending.load->address();
  bool wasStarted = pending.started;
  kov::player::Player::LoadProgress progress =
      player_->appendLoad(pending.engineLoad, bytes.data(), bytes.size());
  if (!progress.accepted && !progress.started) {
    engineError("not a playable movie: " + toUtf8(address) + ": " + player_->lastError());
    return false;
  }
  // Starting runs the first frame's scripts, whose events may have replaced this load.
  auto still = loads_.find(loadId);
  if (still == loads_.end()) return true;
  still->second.started = progress.started;
  if (progress.started && !wasStarted) movieStarted(level, address);
  return true;
}

void Control::finishMovieLoad(PendingLoad done, HRESULT result) {
  std::string address = toUtf8(done.load->address());
  if (FAILED(result)) engineError("load failed: " + address + " (" + hresultText(result) + ")");
  if (done.engineLoad == 0) {
    if (SUCCEEDED(result)) engineError("not a playable movie: " + address + ": the file is empty");
    return;
  }
  kov::player::Player::LoadProgress progress = player_->finishLoad(done.engineLoad, SUCCEEDED(result));
  if (!progress.started) {
    if (SUCCEEDED(result)) engineError("not a playable movie: " + address + ": " + player_->lastError());
    return;
  }
  if (!done.started) movieStarted(done.level, done.load->address());
  if (done.level == 0) {
    if (readyState_ != kReadyInteractive) raiseReadyState(kReadyInteractive);
    raiseProgress(100);
    raiseReadyState(kReadyComplete);
  }
}

void Control::movieStarted(int level, const std::wstring& address) {
  if (level == 0) {
    movieUrl_ = address;
    player_->setLoop(loop_);
    if (backgroundColor_ >= 0) player_->setBackgroundRgb(static_cast<uint32_t>(backgroundColor_));
    applyViewport();
    if (!autoPlay_) player_->stop();
    raiseReadyState(kReadyInteractive);
  }
  restartFrameTimer();
  invalidateView();
}

// --- Frame clock ---

void Control::restartFrameTimer() {
  if (messageWindow_ == nullptr) return;
  lastTick_ = static_cast<ULONGLONG>(nowMs());
  ::SetTimer(messageWindow_, kFrameTimerId, 10, nullptr);
}

void Control::onTimer() {
  ULONGLONG now = static_cast<ULONGLONG>(nowMs());
  double elapsed = static_cast<double>(now - lastTick_);
  lastTick_ = now;
  if (!player_->hasMovie()) return;
  ComPtr<IShockwaveFlash> keepAlive(this);
  if (player_->advance(elapsed)) invalidateView();
}

}  // namespace kov::control
