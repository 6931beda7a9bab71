// One movie or resource delivered from memory to a player binding: a growable buffer that a
// writer appends to at its own pace, from any thread, and that the player reads through
// OnDataAvailable as the bytes arrive. The writer's last Release ends the data
// (OnStopBinding). A stream is attached to at most one binding.
//
// The buffer is a movable global memory block grown geometrically (an HGLOBAL stream grows by
// exactly each write, which makes many writes quadratic); each OnDataAvailable hands over a
// read-only stream of the bytes written so far.
#pragma once
#include <windows.h>
#include <objidl.h>
#include <urlmon.h>

#include <atomic>
#include <mutex>

#include "win/com_ptr.h"

namespace kov::player {

// An owner for a reference the caller already holds (MinGW's ComPtr::Attach adds one).
template <typename T>
win::ComPtr<T> adoptReference(T* object) {
  win::ComPtr<T> owner;
  *owner.GetAddressOf() = object;
  return owner;
}

class MovieStream final : public IUnknown {
 public:
  // A new empty stream and its writer, one reference each for the caller.
  static HRESULT create(MovieStream** stream, IStream** writer);

  // Hands the player everything written so far and every later write. False when the stream
  // was attached before or `binding` is null.
  bool attach(IBindStatusCallback* binding);
  // Drops the binding without a word to it: for a player about to be unloaded. Later writes
  // are kept but delivered to no one.
  void detach();
  // Attached and not yet finished: the binding still expects calls. Takes no lock.
  bool delivering() const { return delivering_.load(); }

  // Writer side: appends at the end; ends the data.
  HRESULT append(const void* data, ULONG size, ULONG* written);
  void finish();

  ULONG size();
  // Copies up to `size` bytes from `offset`, never past `limit`; the count copied.
  ULONG read(ULONG offset, ULONG limit, void* to, ULONG size);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

 private:
  MovieStream() = default;
  ~MovieStream();
  HRESULT reserveLocked(ULONG needed);
  void startBindingLocked();
  void deliverLocked();

  LONG refs_ = 1;
  std::recursive_mutex lock_;
  HGLOBAL memory_ = nullptr;
  SIZE_T capacity_ = 0;
  ULONG size_ = 0;
  win::ComPtr<IBindStatusCallback> binding_;
  std::atomic<bool> delivering_{false};  // binding_ is set
  bool started_ = false;
  bool attached_ = false;
  bool finished_ = false;
};

}  // namespace kov::player
