#include "player/movie_stream.h"

#include <utility>

namespace kov::player {
namespace {

using win::ComPtr;

// The data of every OnDataAvailable: first and last notification at once, as the whole
// buffer so far is readable each time.
constexpr DWORD kDataFlags = BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION;

// The writer's view: append-only, its position is always the end of the data.
class MovieStreamWriter final : public IStream {
 public:
  explicit MovieStreamWriter(MovieStream* stream) : stream_(stream) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
      *out = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = ::InterlockedDecrement(&refs_);
    if (left == 0) {
      stream_->finish();
      delete this;
    }
    return static_cast<ULONG>(left);
  }

  HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG* read) override {
    if (read) *read = 0;
    return STG_E_ACCESSDENIED;
  }
  HRESULT STDMETHODCALLTYPE Write(const void* data, ULONG size, ULONG* written) override {
    return stream_->append(data, size, written);
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER* position) override {
    if (position) position->QuadPart = stream_->size();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override {
    if (read) read->QuadPart = 0;
    if (written) written->QuadPart = 0;
    return STG_E_ACCESSDENIED;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    *stat = {};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = stream_->size();
    stat->grfMode = STGM_WRITE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override {
    if (clone) *clone = nullptr;
    return STG_E_INVALIDFUNCTION;
  }

 private:
  ~MovieStreamWriter() = default;

  LONG refs_ = 1;
  ComPtr<MovieStream> stream_;
};

}  // namespace

HRESULT MovieStream::create(MovieStream** stream, IStream** writer) {
  if (stream == nullptr || writer == nullptr) return E_POINTER;
  *stream = nullptr;
  *writer = nullptr;
  ComPtr<IStream> buffer;
  const HRESULT hr = ::CreateStreamOnHGlobal(nullptr, TRUE, &buffer);
  if (FAILED(hr)) return hr;
  auto* created = new MovieStream();
  created->buffer_ = std::move(buffer);
  *writer = new MovieStreamWriter(created);  // holds its own reference
  *stream = created;
  return S_OK;
}

bool MovieStream::attach(IBindStatusCallback* binding) {
  if (binding == nullptr) return false;
  ComPtr<IBindStatusCallback> done;
  {
    const std::lock_guard<std::recursive_mutex> lock(lock_);
    if (attached_) return false;
    attached_ = true;
    binding_ = binding;
    startBindingLocked();
    if (size_ > 0) deliverLocked();
    if (finished_) {
      binding_->OnStopBinding(S_OK, L"");
      done = std::move(binding_);
    }
  }
  return true;
}

HRESULT MovieStream::append(const void* data, ULONG size, ULONG* written) {
  if (written) *written = 0;
  if (size == 0) return S_OK;
  if (data == nullptr) return STG_E_INVALIDPOINTER;
  const std::lock_guard<std::recursive_mutex> lock(lock_);
  if (finished_) return STG_E_REVERTED;
  // OnDataAvailable reports the total in 32 bits.
  if (size > 0xFFFFFFFFu - size_) return STG_E_MEDIUMFULL;
  ULONG done = 0;
  const HRESULT hr = buffer_->Write(data, size, &done);
  size_ += done;
  if (written) *written = done;
  if (done > 0 && binding_) deliverLocked();
  return hr;
}

void MovieStream::finish() {
  ComPtr<IBindStatusCallback> done;
  {
    const std::lock_guard<std::recursive_mutex> lock(lock_);
    if (finished_) return;
    finished_ = true;
    if (!binding_) return;
    startBindingLocked();
    binding_->OnStopBinding(S_OK, L"");
    done = std::move(binding_);
  }
}

ULONG MovieStream::size() {
  const std::lock_guard<std::recursive_mutex> lock(lock_);
  return size_;
}

bool MovieStream::finished() {
  const std::lock_guard<std::recursive_mutex> lock(lock_);
  return finished_;
}

void MovieStream::startBindingLocked() {
  if (started_) return;
  started_ = true;
  binding_->OnStartBinding(0, nullptr);
}

void MovieStream::deliverLocked() {
  ComPtr<IStream> reader;
  if (FAILED(buffer_->Clone(&reader)) || !reader) return;
  LARGE_INTEGER start = {};
  reader->Seek(start, STREAM_SEEK_SET, nullptr);
  FORMATETC format = {0, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
  STGMEDIUM medium = {};
  medium.tymed = TYMED_ISTREAM;
  medium.pstm = reader.Get();
  binding_->OnDataAvailable(kDataFlags, size_, &format, &medium);
}

HRESULT MovieStream::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown) {
    *out = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG MovieStream::AddRef() { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }

ULONG MovieStream::Release() {
  const LONG left = ::InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

}  // namespace kov::player
