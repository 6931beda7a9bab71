// A movie that arrives slowly starts playing once its first frame is in. The bytes come through
// the control's own URL moniker path from an asynchronous pluggable protocol registered for
// this process only (IInternetSession::RegisterNameSpace), which hands them over in steps the
// test decides; nothing else serves the movie.
#include <urlmon.h>

#include <algorithm>

#include "control_fixture.h"
#include "../../engine/swf/show_frame_ends.h"

namespace kov::test {
namespace {

using kov::win::ComPtr;

// {6A3D25E1-4C1B-4E7A-9F0B-2D5C8E41A7B3}
const CLSID kSlowProtocolClsid = {0x6a3d25e1, 0x4c1b, 0x4e7a, {0x9f, 0x0b, 0x2d, 0x5c, 0x8e, 0x41, 0xa7, 0xb3}};
constexpr wchar_t kScheme[] = L"kovslow";

// The movie's bytes and how many of them the protocol may hand over so far.
struct SlowFeed {
  std::vector<uint8_t> bytes;
  size_t delivered = 0;
  size_t readAt = 0;
  ComPtr<IInternetProtocolSink> sink;
  bool started = false;
};

class SlowProtocol final : public IInternetProtocol {
 public:
  explicit SlowProtocol(SlowFeed& feed) : feed_(feed) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IInternetProtocolRoot || iid == IID_IInternetProtocol) {
      *out = static_cast<IInternetProtocol*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE Start(LPCWSTR, IInternetProtocolSink* sink, IInternetBindInfo*, DWORD,
                                  HANDLE_PTR) override {
    feed_.sink = sink;
    feed_.started = true;
    feed_.readAt = 0;
    sink->ReportProgress(BINDSTATUS_VERIFIEDMIMETYPEAVAILABLE, L"application/x-shockwave-flash");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Continue(PROTOCOLDATA*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Abort(HRESULT, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Terminate(DWORD) override {
    feed_.sink.Reset();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Suspend() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Resume() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Read(void* into, ULONG size, ULONG* read) override {
    size_t available = feed_.delivered - std::min(feed_.delivered, feed_.readAt);
    ULONG n = static_cast<ULONG>(std::min<size_t>(available, size));
    std::copy_n(feed_.bytes.data() + feed_.readAt, n, static_cast<uint8_t*>(into));
    feed_.readAt += n;
    if (read != nullptr) *read = n;
    if (n > 0) return S_OK;
    return feed_.delivered == feed_.bytes.size() ? S_FALSE : E_PENDING;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRequest(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE UnlockRequest() override { return S_OK; }

 private:
  ULONG refs_ = 1;
  SlowFeed& feed_;
};

class SlowProtocolFactory final : public IClassFactory {
 public:
  explicit SlowProtocolFactory(SlowFeed& feed) : feed_(feed) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    auto* protocol = new SlowProtocol(feed_);
    HRESULT hr = protocol->QueryInterface(iid, out);
    protocol->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  SlowFeed& feed_;
};

// Registers the scheme for the test's lifetime.
class SlowServer {
 public:
  explicit SlowServer(std::vector<uint8_t> bytes) : factory_(feed_) {
    feed_.bytes = std::move(bytes);
    if (SUCCEEDED(::CoInternetGetSession(0, session_.GetAddressOf(), 0)))
      registered_ = SUCCEEDED(session_->RegisterNameSpace(&factory_, kSlowProtocolClsid, kScheme, 0, nullptr, 0));
  }
  ~SlowServer() {
    if (registered_) session_->UnregisterNameSpace(&factory_, kScheme);
  }
  bool registered() const { return registered_; }
  bool started() const { return feed_.started; }
  size_t size() const { return feed_.bytes.size(); }
  size_t delivered() const { return feed_.delivered; }

  // Lets `count` more bytes through and tells the binding; the last step ends the transfer.
  void deliver(size_t count) {
    bool first = feed_.delivered == 0;
    feed_.delivered = std::min(feed_.bytes.size(), feed_.delivered + count);
    if (!feed_.sink) return;
    ComPtr<IInternetProtocolSink> sink = feed_.sink;
    bool last = feed_.delivered == feed_.bytes.size();
    DWORD flags = (first ? BSCF_FIRSTDATANOTIFICATION : BSCF_INTERMEDIATEDATANOTIFICATION) |
                  (last ? BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE : 0);
    sink->ReportData(flags, static_cast<ULONG>(feed_.delivered), static_cast<ULONG>(feed_.bytes.size()));
    if (last) sink->ReportResult(S_OK, 0, nullptr);
  }

 private:
  SlowFeed feed_;
  SlowProtocolFactory factory_;
  ComPtr<IInternetSession> session_;
  bool registered_ = false;
};

// Offset just past the first ShowFrame of an uncompressed movie.
size_t firstFrameEnd(const std::vector<uint8_t>& file) {
  const std::vector<size_t> ends = showFrameEnds(file);
  return ends.empty() ? file.size() : ends.front();
}

// `movie` with a 16 KB tag the player skips right after its first frame, and its header's
// length to match.
std::vector<uint8_t> paddedAfterFirstFrame(std::vector<uint8_t> movie) {
  std::vector<uint8_t> tag = {0xFF, 0xC2};  // code 779, long length
  uint32_t length = 16 * 1024;
  for (int i = 0; i < 4; ++i) tag.push_back(uint8_t(length >> (8 * i)));
  tag.resize(tag.size() + length, 0xA5);
  size_t at = firstFrameEnd(movie);
  movie.insert(movie.begin() + static_cast<std::ptrdiff_t>(at), tag.begin(), tag.end());
  uint32_t fileLength = static_cast<uint32_t>(movie.size());
  for (int i = 0; i < 4; ++i) movie[4 + i] = uint8_t(fileLength >> (8 * i));
  return movie;
}

class ProgressiveLoadingTest : public ControlTest {
 protected:
  bool traced(const std::string& text) const {
    for (const auto& entry : trace())
      if (entry.kind == "trace" && !entry.args.empty() && entry.args[0] == text) return true;
    return false;
  }
};

TEST_F(ProgressiveLoadingTest, FirstFramePlaysBeforeTheLastBytesArrive) {
  MovieSpec layout;
  layout.frames = 3;
  Actions frameOne;
  frameOne.pushString("frame one").op(Actions::kTrace);
  layout.frameActions.push_back(frameOne);
  std::vector<uint8_t> movie = paddedAfterFirstFrame(buildMovie(layout));
  SlowServer server(movie);
  ASSERT_TRUE(server.registered());

  TestContainer container;
  ASSERT_TRUE(container.control());
  container.control()->put_Movie(Bstr(std::wstring(kScheme) + L"://movies/slow.swf"));
  ASSERT_TRUE(TestContainer::pumpUntil([&] { return server.started(); }));

  constexpr size_t kStep = 1024;
  size_t deliveredWhenPlaying = 0;
  long stateWhenPlaying = -1, percentWhenPlaying = -1;
  VARIANT_BOOL firstLoaded = VARIANT_FALSE, lastLoaded = VARIANT_TRUE;
  while (server.delivered() < server.size()) {
    server.deliver(kStep);
    if (deliveredWhenPlaying != 0) {
      TestContainer::pumpFor(10);
      continue;
    }
    if (TestContainer::pumpUntil([&] { return traced("frame one"); }, 100)) {
      deliveredWhenPlaying = server.delivered();
      container.control()->get_ReadyState(&stateWhenPlaying);
      container.control()->PercentLoaded(&percentWhenPlaying);
      container.control()->FrameLoaded(0, &firstLoaded);
      container.control()->FrameLoaded(2, &lastLoaded);
    }
  }
  ASSERT_TRUE(TestContainer::pumpUntil([&] { return container.readyStateReached(4); }));

  ASSERT_GT(deliveredWhenPlaying, 0u) << "frame one never traced";
  EXPECT_LT(deliveredWhenPlaying, server.size() / 2);
  EXPECT_EQ(stateWhenPlaying, 3);
  EXPECT_LT(percentWhenPlaying, 50);
  EXPECT_EQ(firstLoaded, VARIANT_TRUE);
  EXPECT_EQ(lastLoaded, VARIANT_FALSE);

  std::vector<long> states;
  for (const auto& event : container.sink().events)
    if (event.dispid == -609 && !event.args.empty()) states.push_back(std::stol(event.args[0]));
  EXPECT_EQ(states, (std::vector<long>{0, 1, 2, 3, 4}));
  std::vector<long> progress;
  for (const auto& event : container.sink().events)
    if (event.dispid == 1958 && !event.args.empty()) progress.push_back(std::stol(event.args[0]));
  ASSERT_GT(progress.size(), 2u);
  EXPECT_LT(progress.front(), 50);
  EXPECT_EQ(progress.back(), 100);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  long percent = 0, frames = 0;
  VARIANT_BOOL allLoaded = VARIANT_FALSE;
  container.control()->PercentLoaded(&percent);
  container.control()->get_TotalFrames(&frames);
  container.control()->FrameLoaded(2, &allLoaded);
  EXPECT_EQ(percent, 100);
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(allLoaded, VARIANT_TRUE);
}

}  // namespace
}  // namespace kov::test
