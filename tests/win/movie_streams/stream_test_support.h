// Helpers of the movie stream tests: our player control mapped from memory, a stand-in host
// window that records the messages the stream manager sends it, and a bind-status callback
// that records what a binding delivers. Message pumping comes from the host fixture.
#pragma once
#include <windows.h>
#include <urlmon.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "player/player_library.h"
#include "win/com_ptr.h"

namespace kov::test {

// Our control mapped from memory, in a library of its own (fake paths from 100); fails the
// test when it cannot be.
std::unique_ptr<player::PlayerLibrary> mapPlayerControl();

std::vector<std::uint8_t> bytesOf(const std::string& text);

// What a binding delivered, in order: "start", "data <total>", "stop <hresult>".
class RecordingCallback final : public IBindStatusCallback {
 public:
  static win::ComPtr<RecordingCallback> create();

  std::vector<std::string> events();
  std::vector<std::uint8_t> bytes();
  bool stopped();
  // The stream of every OnDataAvailable, kept.
  std::vector<win::ComPtr<IStream>> streams();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override;
  HRESULT STDMETHODCALLTYPE GetPriority(LONG* priority) override;
  HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnProgress(ULONG, ULONG, ULONG, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT result, LPCWSTR) override;
  HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* flags, BINDINFO* info) override;
  HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD flags, DWORD total, FORMATETC*, STGMEDIUM* medium) override;
  HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

 private:
  RecordingCallback() = default;
  ~RecordingCallback() = default;

  LONG refs_ = 1;
  std::mutex lock_;
  std::vector<std::string> events_;
  std::vector<std::uint8_t> bytes_;
  std::vector<win::ComPtr<IStream>> streams_;
  bool stopped_ = false;
};

// A player's bind of `url` through a moniker from `createMoniker` (the stream manager's
// CreateURLMoniker), with a RecordingCallback registered in its bind context.
struct Binding {
  HRESULT result = E_FAIL;
  win::ComPtr<RecordingCallback> callback;
  win::ComPtr<IBindCtx> context;
  win::ComPtr<IMoniker> moniker;
  win::ComPtr<IStream> stream;
};
Binding bindUrl(player::PlayerLibrary& library, const std::wstring& url);

// A window standing in for a control host: answers the Base messages from `base`, records the
// movie messages, and answers load-external-resource requests with `onResource`.
class StandInHost {
 public:
  struct Message {
    UINT code;
    std::wstring url;
    LONG layer;
  };

  StandInHost();
  ~StandInHost();
  StandInHost(const StandInHost&) = delete;
  StandInHost& operator=(const StandInHost&) = delete;

  HWND window() const { return window_; }

  std::wstring base;
  std::function<BOOL(const std::wstring& url, IStream* stream)> onResource;
  std::vector<Message> messages;
  std::vector<std::wstring> resourceRequests;

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  HWND window_ = nullptr;
};

}  // namespace kov::test
