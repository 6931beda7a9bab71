#include "player/movie_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace kov::player {
namespace {

using win::ComPtr;

// The data of every OnDataAvailable: first and last notification at once, as the whole
// buffer so far is readable each time.
constexpr DWORD kDataFlags = BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION;

// What both views of a movie stream share: one reference count, the stream interfaces, and the
// members a byte buffer has no use for.
class MovieStreamView : public IStream {
 public:
  explicit MovieStreamView(MovieStream* stream) : stream_(stream) {}
  virtual ~MovieStreamView() = default;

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
      lastReleased();
      delete this;
    }
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }

 protected:
  virtual void lastReleased() {}
  static HRESULT describe(STATSTG* stat, ULONGLONG size, DWORD mode) {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    *stat = {};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = size;
    stat->grfMode = mode;
    return S_OK;
  }

  ComPtr<MovieStream> stream_;

 private:
  LONG refs_ = 1;
};

// The writer's view: append-only, its position is always the end of the data.
class MovieStreamWriter final : public MovieStreamView {
 public:
  explicit MovieStreamWriter(MovieStream* stream) : MovieStreamView(stream) {}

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
  HRESULT STDMETHODCALLTYPE Revert() override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override { return describe(stat, stream_->size(), STGM_WRITE); }
  HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override {
    if (clone) *clone = nullptr;
    return STG_E_INVALIDFUNCTION;
  }

 private:
  // The writer's last release ends the movie's data.
  void lastReleased() override { stream_->finish(); }
};

// What OnDataAvailable hands over: the first `length` bytes of the buffer, read-only, with a
// seek pointer of its own.
class MovieStreamReader final : public MovieStreamView {
 public:
  MovieStreamReader(MovieStream* stream, ULONG length, ULONGLONG position = 0)
      : MovieStreamView(stream), length_(length), position_(position) {}

  HRESULT STDMETHODCALLTYPE Read(void* to, ULONG size, ULONG* read) override {
    if (read) *read = 0;
    if (to == nullptr && size != 0) return STG_E_INVALIDPOINTER;
    ULONG done = 0;
    if (position_ < length_) done = stream_->read(static_cast<ULONG>(position_), length_, to, size);
    position_ += done;
    if (read) *read = done;
    return done == size ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override {
    if (written) *written = 0;
    return STG_E_ACCESSDENIED;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    LONGLONG base = 0;
    if (origin == STREAM_SEEK_CUR) {
      base = static_cast<LONGLONG>(position_);
    } else if (origin == STREAM_SEEK_END) {
      base = length_;
    } else if (origin != STREAM_SEEK_SET) {
      return STG_E_INVALIDFUNCTION;
    }
    if (move.QuadPart < -base || move.QuadPart > std::numeric_limits<LONGLONG>::max() - base) {
      return STG_E_INVALIDFUNCTION;
    }
    position_ = static_cast<ULONGLONG>(base + move.QuadPart);
    if (position) position->QuadPart = position_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream* to, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                                   ULARGE_INTEGER* written) override {
    if (read) read->QuadPart = 0;
    if (written) written->QuadPart = 0;
    if (to == nullptr) return STG_E_INVALIDPOINTER;
    std::uint8_t chunk[4096];
    ULONGLONG left = size.QuadPart;
    while (left > 0) {
      ULONG got = 0;
      Read(chunk, static_cast<ULONG>(left < sizeof chunk ? left : sizeof chunk), &got);
      if (got == 0) break;
      ULONG put = 0;
      const HRESULT hr = to->Write(chunk, got, &put);
      if (read) read->QuadPart += got;
      if (written) written->QuadPart += put;
      if (FAILED(hr)) return hr;
      left -= got;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override { return describe(stat, length_, STGM_READ); }
  HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override {
    if (clone == nullptr) return STG_E_INVALIDPOINTER;
    *clone = new MovieStreamReader(stream_.Get(), length_, position_);
    return S_OK;
  }

 private:
  const ULONG length_;
  ULONGLONG position_;
};

}  // namespace

HRESULT MovieStream::create(MovieStream** stream, IStream** writer) {
  if (stream == nullptr || writer == nullptr) return E_POINTER;
  auto* created = new MovieStream();
  *writer = new MovieStreamWriter(created);  // holds its own reference
  *stream = created;
  return S_OK;
}

MovieStream::~MovieStream() {
  if (memory_ != nullptr) ::GlobalFree(memory_);
}

bool MovieStream::attach(IBindStatusCallback* binding) {
  if (binding == nullptr) return false;
  ComPtr<IBindStatusCallback> done;
  {
    const std::lock_guard<std::recursive_mutex> lock(lock_);
    if (attached_) return false;
    attached_ = true;
    binding_ = binding;
    delivering_ = true;
    startBindingLocked();
    if (size_ > 0) deliverLocked();
    if (finished_) {
      binding_->OnStopBinding(S_OK, L"");
      done.Swap(binding_);
      delivering_ = false;
    }
  }
  return true;
}

void MovieStream::detach() {
  ComPtr<IBindStatusCallback> done;
  const std::lock_guard<std::recursive_mutex> lock(lock_);
  done.Swap(binding_);  // not a move: MinGW's ComPtr move assignment copies
  delivering_ = false;
}

HRESULT MovieStream::append(const void* data, ULONG size, ULONG* written) {
  if (written) *written = 0;
  if (size == 0) return S_OK;
  if (data == nullptr) return STG_E_INVALIDPOINTER;
  const std::lock_guard<std::recursive_mutex> lock(lock_);
  if (finished_) return STG_E_REVERTED;
  // OnDataAvailable reports the total in 32 bits.
  if (size > 0xFFFFFFFFu - size_) return STG_E_MEDIUMFULL;
  const HRESULT hr = reserveLocked(size_ + size);
  if (FAILED(hr)) return hr;
  auto* bytes = static_cast<std::uint8_t*>(::GlobalLock(memory_));
  if (bytes == nullptr) return E_OUTOFMEMORY;
  std::memcpy(bytes + size_, data, size);
  ::GlobalUnlock(memory_);
  size_ += size;
  if (written) *written = size;
  if (binding_) deliverLocked();
  return S_OK;
}

HRESULT MovieStream::reserveLocked(ULONG needed) {
  if (needed <= capacity_) return S_OK;
  constexpr std::uint64_t kSmallest = 0x10000;
  std::uint64_t wanted = std::max<std::uint64_t>({kSmallest, std::uint64_t{capacity_} * 2, needed});
  if (wanted > std::numeric_limits<SIZE_T>::max()) wanted = needed;
  const auto bytes = static_cast<SIZE_T>(wanted);
  HGLOBAL grown =
      memory_ == nullptr ? ::GlobalAlloc(GMEM_MOVEABLE, bytes) : ::GlobalReAlloc(memory_, bytes, GMEM_MOVEABLE);
  if (grown == nullptr && wanted != needed) {
    grown = memory_ == nullptr ? ::GlobalAlloc(GMEM_MOVEABLE, needed) : ::GlobalReAlloc(memory_, needed, GMEM_MOVEABLE);
  }
  if (grown == nullptr) return STG_E_MEDIUMFULL;
  memory_ = grown;
  capacity_ = ::GlobalSize(grown);
  return S_OK;
}

ULONG MovieStream::read(ULONG offset, ULONG limit, void* to, ULONG size) {
  const std::lock_guard<std::recursive_mutex> lock(lock_);
  if (limit > size_) limit = size_;
  if (offset >= limit || memory_ == nullptr) return 0;
  const ULONG count = std::min(size, limit - offset);
  const auto* bytes = static_cast<const std::uint8_t*>(::GlobalLock(memory_));
  if (bytes == nullptr) return 0;
  std::memcpy(to, bytes + offset, count);
  ::GlobalUnlock(memory_);
  return count;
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
    done.Swap(binding_);
    delivering_ = false;
  }
}

ULONG MovieStream::size() {
  const std::lock_guard<std::recursive_mutex> lock(lock_);
  return size_;
}

void MovieStream::startBindingLocked() {
  if (started_) return;
  started_ = true;
  binding_->OnStartBinding(0, nullptr);
}

void MovieStream::deliverLocked() {
  const ComPtr<IStream> reader = adoptReference<IStream>(new MovieStreamReader(this, size_));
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
