#include "player/url_moniker_wrapper.h"

#include <utility>

#include "player/movie_stream.h"
#include "player/movie_stream_manager.h"

namespace kov::player {
namespace {

using win::ComPtr;

class UrlMonikerWrapper final : public IMoniker {
 public:
  UrlMonikerWrapper(MovieStreamManager& manager, std::wstring url, ComPtr<IMoniker> real)
      : manager_(manager), url_(std::move(url)), real_(std::move(real)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IPersist || iid == IID_IPersistStream || iid == IID_IMoniker) {
      *out = static_cast<IMoniker*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return real_ ? real_->QueryInterface(iid, out) : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = ::InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override { return real_ ? real_->GetClassID(id) : E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE IsDirty() override { return real_ ? real_->IsDirty() : E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE Load(IStream* stream) override { return real_ ? real_->Load(stream) : E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override {
    return real_ ? real_->Save(stream, clearDirty) : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override {
    return real_ ? real_->GetSizeMax(size) : E_UNEXPECTED;
  }

  HRESULT STDMETHODCALLTYPE BindToObject(IBindCtx* context, IMoniker* left, REFIID iid, void** out) override {
    return real_ ? real_->BindToObject(context, left, iid, out) : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE BindToStorage(IBindCtx* context, IMoniker* left, REFIID iid, void** out) override {
    return manager_.bindToStorage(url_, real_.Get(), context, left, iid, out);
  }
  HRESULT STDMETHODCALLTYPE Reduce(IBindCtx* context, DWORD howFar, IMoniker** toLeft, IMoniker** reduced) override {
    return real_ ? real_->Reduce(context, howFar, toLeft, reduced) : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE ComposeWith(IMoniker* right, BOOL onlyIfNotGeneric, IMoniker** composite) override {
    return real_ ? real_->ComposeWith(right, onlyIfNotGeneric, composite) : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE Enum(BOOL forward, IEnumMoniker** monikers) override {
    return real_ ? real_->Enum(forward, monikers) : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE IsEqual(IMoniker* other) override { return real_ ? real_->IsEqual(other) : E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE Hash(DWORD* hash) override { return real_ ? real_->Hash(hash) : E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE IsRunning(IBindCtx* context, IMoniker* left, IMoniker* newlyRunning) override {
    return real_ ? real_->IsRunning(context, left, newlyRunning) : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE GetTimeOfLastChange(IBindCtx* context, IMoniker* left, FILETIME* time) override {
    return real_ ? real_->GetTimeOfLastChange(context, left, time) : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE Inverse(IMoniker** inverse) override {
    return real_ ? real_->Inverse(inverse) : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE CommonPrefixWith(IMoniker* other, IMoniker** prefix) override {
    return real_ ? real_->CommonPrefixWith(other, prefix) : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE RelativePathTo(IMoniker* other, IMoniker** path) override {
    return real_ ? real_->RelativePathTo(other, path) : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE GetDisplayName(IBindCtx* context, IMoniker* left, LPOLESTR* name) override {
    return real_ ? real_->GetDisplayName(context, left, name) : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE ParseDisplayName(IBindCtx* context, IMoniker* left, LPOLESTR name, ULONG* eaten,
                                             IMoniker** out) override {
    return real_ ? real_->ParseDisplayName(context, left, name, eaten, out) : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE IsSystemMoniker(DWORD* kind) override {
    return real_ ? real_->IsSystemMoniker(kind) : E_UNEXPECTED;
  }

 private:
  ~UrlMonikerWrapper() = default;

  LONG refs_ = 1;
  MovieStreamManager& manager_;
  const std::wstring url_;
  const ComPtr<IMoniker> real_;
};

class BindCallbackWrapper final : public IBindStatusCallback {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IBindStatusCallback) {
      *out = static_cast<IBindStatusCallback*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return player_ ? player_->QueryInterface(iid, out) : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = ::InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD reserved, IBinding* binding) override {
    return player_ ? player_->OnStartBinding(reserved, binding) : S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPriority(LONG* priority) override {
    return player_ ? player_->GetPriority(priority) : E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE OnLowResource(DWORD reserved) override {
    return player_ ? player_->OnLowResource(reserved) : S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnProgress(ULONG progress, ULONG maximum, ULONG status, LPCWSTR text) override {
    return player_ ? player_->OnProgress(progress, maximum, status, text) : S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT result, LPCWSTR error) override {
    return player_ ? player_->OnStopBinding(result, error) : S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* flags, BINDINFO* info) override {
    return player_ ? player_->GetBindInfo(flags, info) : E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD flags, DWORD size, FORMATETC* format, STGMEDIUM* medium) override {
    return player_ ? player_->OnDataAvailable(flags, size, format, medium) : S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID iid, IUnknown* object) override {
    return player_ ? player_->OnObjectAvailable(iid, object) : S_OK;
  }

  void forwardTo(ComPtr<IBindStatusCallback> player) { player_ = std::move(player); }

 private:
  ~BindCallbackWrapper() = default;

  LONG refs_ = 1;
  ComPtr<IBindStatusCallback> player_;
};

}  // namespace

ComPtr<IMoniker> makeUrlMonikerWrapper(MovieStreamManager& manager, std::wstring url, ComPtr<IMoniker> real) {
  return adoptReference<IMoniker>(new UrlMonikerWrapper(manager, std::move(url), std::move(real)));
}

ComPtr<IBindStatusCallback> placeBindCallbackWrapper(RegisterBindStatusCallbackFunction registerCallback,
                                                     IBindCtx* context) {
  if (registerCallback == nullptr || context == nullptr) return nullptr;
  const ComPtr<BindCallbackWrapper> wrapper = adoptReference(new BindCallbackWrapper());
  IBindStatusCallback* previous = nullptr;
  if (FAILED(registerCallback(context, wrapper.Get(), &previous, 0))) return nullptr;
  ComPtr<IBindStatusCallback> player = adoptReference(previous);
  wrapper->forwardTo(player);
  return player;
}

}  // namespace kov::player
