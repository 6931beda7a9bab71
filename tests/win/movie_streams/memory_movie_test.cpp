// Our control mapped from memory, in control host windows, playing movies held in memory:
// fake paths, progressive streams, relative requests to the parent, resource handlers and the
// file fallbacks, through the real intercepted CreateURLMoniker and CreateFileA.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "host_fixture.h"
#include "player/control_host.h"
#include "player/fake_path.h"
#include "player/host_protocol.h"
#include "player/movie_stream.h"
#include "player/movie_stream_manager.h"
#include "player/movie_streams.h"
#include "stream_test_support.h"
#include "temp_directory.h"

namespace kov::player {
namespace {

using test::HostWindow;
using test::pumpUntil;
using win::ComPtr;

std::wstring widen(std::string_view text) { return {text.begin(), text.end()}; }

std::wstring fakePath(std::uint32_t number, const std::wstring& relativeName = widen(kMemoryMovieFileName)) {
  return L"Z:\\FromMemory\\" + widen(kFakePathMarker) + L"\\" + std::to_wstring(number) + L"\\" + relativeName;
}

std::vector<std::uint8_t> movieSetting(const std::string& script) {
  test::MovieSource source;
  source.script = script;
  return test::compileMovie(source);
}

// A fresh library (fake paths from 100) with one host window in a parent.
class MemoryMovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = test::mapPlayerControl();
    ASSERT_TRUE(library_);
    installControlHost();
    test::HostOptions options;
    options.library = library_.get();
    host_ = std::make_unique<HostWindow>(options);
    ASSERT_TRUE(host_->host());
    control_ = host_->control();
    ASSERT_TRUE(control_);
  }
  void TearDown() override {
    control_.Reset();
    host_.reset();
    library_.reset();
  }

  std::wstring variable(const wchar_t* name) {
    BSTR nameText = ::SysAllocString(name);
    BSTR value = nullptr;
    const HRESULT hr = control_->GetVariable(nameText, &value);
    ::SysFreeString(nameText);
    std::wstring text = SUCCEEDED(hr) && value ? std::wstring(value, ::SysStringLen(value)) : std::wstring();
    ::SysFreeString(value);
    return text;
  }
  bool waitForVariable(const wchar_t* name, const std::wstring& value) {
    return pumpUntil([&] { return variable(name) == value; });
  }
  std::wstring movieUrl() {
    BSTR url = nullptr;
    control_->get_Movie(&url);
    std::wstring text = url ? std::wstring(url, ::SysStringLen(url)) : std::wstring();
    ::SysFreeString(url);
    return text;
  }
  std::vector<std::wstring> resourceRequests() {
    std::vector<std::wstring> urls;
    for (const test::Notification& n : host_->notifications()) {
      if (n.code == DEF_NOTIFY_LOAD_EXTERNAL_RESOURCE_W) urls.push_back(n.text);
    }
    return urls;
  }
  // The parent answers every load-external-resource request with `movie`.
  void answerRequestsWith(std::vector<std::uint8_t> movie) {
    host_->onNotify = [movie](NMHDR* record) {
      if (record->code != DEF_NOTIFY_LOAD_EXTERNAL_RESOURCE_EX_W) return;
      auto* request = reinterpret_cast<LoadResourceExNotification<wchar_t>*>(record);
      request->stream->Write(movie.data(), static_cast<ULONG>(movie.size()), nullptr);
      request->handled = TRUE;
    };
  }
  bool loadMovie(int layer, const std::wstring& url) {
    BSTR text = ::SysAllocString(url.c_str());
    const HRESULT hr = control_->LoadMovie(layer, text);
    ::SysFreeString(text);
    return SUCCEEDED(hr);
  }

  std::unique_ptr<PlayerLibrary> library_;
  std::unique_ptr<HostWindow> host_;
  ComPtr<control::IShockwaveFlash> control_;
};

TEST_F(MemoryMovieTest, MoviesFromMemoryPlayFromConsecutiveFakePaths) {
  ASSERT_TRUE(host_->playMemory(movieSetting("marker = 'first';")));
  EXPECT_EQ(movieUrl(), fakePath(100));
  EXPECT_EQ(variable(L"marker"), L"first");
  host_->notifications().clear();
  ASSERT_TRUE(host_->playMemory(movieSetting("marker = 'second';")));
  EXPECT_EQ(movieUrl(), fakePath(101));
  EXPECT_EQ(variable(L"marker"), L"second");
  // Into a level, through the host message with a layer.
  const auto level = movieSetting("_level0.fromLevel = 'three';");
  MemoryMovieToLayerBlock block = {2, level.data(), static_cast<DWORD>(level.size())};
  ASSERT_EQ(::SendMessageW(host_->host(), DEF_MSG_LOAD_MOVIE_FROM_MEMORY_TO_LAYER, 0, reinterpret_cast<LPARAM>(&block)),
            1);
  EXPECT_TRUE(waitForVariable(L"fromLevel", L"three"));
  EXPECT_EQ(library_->movieStreams().nextNumber(), 103u);
  EXPECT_TRUE(resourceRequests().empty());
}

TEST_F(MemoryMovieTest, ASecondBindOfTheMoviesOwnPathIsARelativeRequestForItsFileName) {
  ASSERT_TRUE(host_->playMemory(movieSetting("marker = 'first';")));
  answerRequestsWith(movieSetting("_level0.answered = 'again';"));
  ASSERT_TRUE(loadMovie(1, fakePath(100)));
  EXPECT_TRUE(waitForVariable(L"answered", L"again"));
  EXPECT_EQ(resourceRequests(), std::vector<std::wstring>{widen(kMemoryMovieFileName)});
}

TEST_F(MemoryMovieTest, AStreamWrittenInChunksPlaysBeforeItIsReleasedAndCompletesAtRelease) {
  const auto movie = movieSetting("early = 'yes';");
  ASSERT_GT(movie.size(), 8u);
  IStream* raw = nullptr;
  ASSERT_EQ(::SendMessageW(host_->host(), DEF_MSG_LOAD_MOVIE_USING_STREAM, 0, reinterpret_cast<LPARAM>(&raw)), 1);
  ComPtr<IStream> writer = adoptReference(raw);
  ASSERT_TRUE(writer);
  // Everything but the End tag: the first frame is complete.
  const ULONG head = static_cast<ULONG>(movie.size() - 2);
  ASSERT_EQ(writer->Write(movie.data(), head / 2, nullptr), S_OK);
  ASSERT_EQ(writer->Write(movie.data() + head / 2, head - head / 2, nullptr), S_OK);
  EXPECT_TRUE(waitForVariable(L"early", L"yes")) << "the first frame plays while the stream is open";
  EXPECT_FALSE(host_->sawReadyState(control::kReadyComplete));
  ASSERT_EQ(writer->Write(movie.data() + head, 2, nullptr), S_OK);
  test::pumpFor(100);
  EXPECT_FALSE(host_->sawReadyState(control::kReadyComplete)) << "complete only when the writer lets go";
  writer.Reset();
  EXPECT_TRUE(pumpUntil([&] { return host_->sawReadyState(control::kReadyComplete); }));
  EXPECT_EQ(movieUrl(), fakePath(100));
}

// The control tries a file first for a path on a drive: with the file in the current directory
// the fake path maps to it through CreateFileA, without a request.
TEST_F(MemoryMovieTest, RelativeRequestsOfAMemoryMovieReachTheParentOrTheCurrentDirectory) {
  test::TempDirectory folder(L"kov-memory-movie");
  ASSERT_TRUE(::CreateDirectoryW(folder.file(L"sub").c_str(), nullptr));
  const auto fromDisk = movieSetting("_level0.fromSub = 'disk';");
  ASSERT_TRUE(test::writeBinaryFile(folder.file(L"sub\\file.swf"), {fromDisk.begin(), fromDisk.end()}));
  wchar_t previous[MAX_PATH];
  ::GetCurrentDirectoryW(MAX_PATH, previous);
  struct Row {
    const char* name;
    bool parentAnswers;
    const wchar_t* expected;
  };
  const Row rows[] = {{"answered by the parent", true, L"parent"}, {"in the current directory", false, L"disk"}};
  for (const Row& row : rows) {
    host_->notifications().clear();
    host_->onNotify = nullptr;
    if (row.parentAnswers) answerRequestsWith(movieSetting("_level0.fromSub = 'parent';"));
    ::SetCurrentDirectoryW(row.parentAnswers ? previous : folder.path().c_str());
    ASSERT_TRUE(host_->playMemory(movieSetting("loadMovieNum('sub/file.swf', 1);"))) << row.name;
    EXPECT_TRUE(waitForVariable(L"fromSub", row.expected)) << row.name;
    if (row.parentAnswers) {
      EXPECT_EQ(resourceRequests(), std::vector<std::wstring>{L"sub/file.swf"}) << row.name;
    }
  }
  ::SetCurrentDirectoryW(previous);
}

struct HandlerAnswer {
  bool replace;
  std::vector<std::uint8_t> movie;
  std::vector<std::wstring> urls;
};

HRESULT CALLBACK packageHandler(LPCWSTR url, IStream** stream, PlayerLibrary*, void* user) {
  auto* answer = static_cast<HandlerAnswer*>(user);
  answer->urls.push_back(url);
  if (std::wcsstr(url, L"package.invalid") == nullptr) return E_FAIL;
  if (!answer->replace)
    return (*stream)->Write(answer->movie.data(), static_cast<ULONG>(answer->movie.size()), nullptr);
  IStream* own = nullptr;
  if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, &own))) return E_FAIL;
  own->Write(answer->movie.data(), static_cast<ULONG>(answer->movie.size()), nullptr);
  *stream = own;
  return S_OK;
}

TEST_F(MemoryMovieTest, ResourceHandlersAnswerUrlsOutsideTheFakePaths) {
  struct Row {
    const char* name;
    bool replace;
  };
  const Row rows[] = {{"replacing the stream", true}, {"writing into it", false}};
  HandlerAnswer answer;
  ASSERT_EQ(addResourceHandler(*library_, &packageHandler, &answer), 1u);
  int round = 0;
  for (const Row& row : rows) {
    ++round;
    answer.replace = row.replace;
    answer.urls.clear();
    const std::string value = "round" + std::to_string(round);
    answer.movie = movieSetting("_level0.fromPackage = '" + value + "';");
    host_->notifications().clear();
    ASSERT_TRUE(host_->playMemory(movieSetting("loadMovieNum('http://package.invalid/extra.swf', 1);"))) << row.name;
    EXPECT_TRUE(waitForVariable(L"fromPackage", std::wstring(value.begin(), value.end()))) << row.name;
    EXPECT_EQ(answer.urls, std::vector<std::wstring>{L"http://package.invalid/extra.swf"}) << row.name;
    EXPECT_TRUE(resourceRequests().empty()) << row.name;
  }
}

TEST_F(MemoryMovieTest, UnansweredFakeRelativeNamesAreFoundUnderBase) {
  test::TempDirectory folder(L"kov-memory-movie");
  ASSERT_TRUE(::CreateDirectoryW(folder.file(L"sub").c_str(), nullptr));
  const auto fromBase = movieSetting("_level0.fromBase = 'yes';");
  ASSERT_TRUE(test::writeBinaryFile(folder.file(L"sub\\file.swf"), {fromBase.begin(), fromBase.end()}));
  ASSERT_TRUE(host_->playMemory(movieSetting("marker = 'main';")));
  StringInBlock<wchar_t> base = {folder.path().c_str(), E_FAIL};
  ::SendMessageW(host_->host(), DEF_MSG_PUT_BASE_W, 0, reinterpret_cast<LPARAM>(&base));
  ASSERT_EQ(base.result, S_OK);
  host_->notifications().clear();

  // The control opens an absolute path with CreateFileA first: the fake path maps to Base.
  ASSERT_TRUE(loadMovie(1, fakePath(100, L"sub\\file.swf")));
  EXPECT_TRUE(waitForVariable(L"fromBase", L"yes"));
  EXPECT_TRUE(resourceRequests().empty());

  // A bind of the same name asks the parent first, then binds Base + "/" + name.
  test::Binding binding = test::bindUrl(*library_, fakePath(100, L"sub/file.swf"));
  EXPECT_TRUE(SUCCEEDED(binding.result)) << std::hex << binding.result;
  EXPECT_TRUE(pumpUntil([&] { return binding.callback->stopped(); }));
  EXPECT_EQ(binding.callback->bytes(), fromBase);
  EXPECT_EQ(resourceRequests(), std::vector<std::wstring>{L"sub/file.swf"});
}

}  // namespace
}  // namespace kov::player
