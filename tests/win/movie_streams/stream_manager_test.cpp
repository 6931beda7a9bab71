// The movie stream manager of a mapped player library, driven the way a player drives it:
// CreateURLMoniker and BindToStorage with an asynchronous callback, and CreateFileA, against
// a stand-in host window.
#include <windows.h>
#include <oleauto.h>
#include <urlmon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <thread>

#include "player/fake_path.h"
#include "player/host_protocol.h"
#include "player/movie_stream.h"
#include "player/movie_stream_manager.h"
#include "player/movie_streams.h"
#include "stream_test_support.h"
#include "temp_directory.h"

namespace kov::player {
namespace {

using test::bindUrl;
using test::Binding;
using test::bytesOf;
using test::pumpUntil;
using test::StandInHost;
using win::ComPtr;
using Events = std::vector<std::string>;

std::wstring widen(std::string_view text) { return {text.begin(), text.end()}; }

std::wstring fakePath(std::uint32_t number, const std::wstring& relativeName = widen(kMemoryMovieFileName)) {
  return L"Z:\\FromMemory\\" + widen(kFakePathMarker) + L"\\" + std::to_wstring(number) + L"\\" + relativeName;
}

void write(IStream* writer, const std::string& text) {
  ULONG written = 0;
  ASSERT_EQ(writer->Write(text.data(), static_cast<ULONG>(text.size()), &written), S_OK);
  ASSERT_EQ(written, text.size());
}

class MovieStreamManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(::IsWindow(host_->window()));
    library_ = test::mapPlayerControl();
    ASSERT_TRUE(library_);
  }
  void TearDown() override {
    host_.reset();
    library_.reset();
  }
  MovieStreamManager& manager() { return library_->movieStreams(); }

  std::unique_ptr<PlayerLibrary> library_;
  std::unique_ptr<StandInHost> host_ = std::make_unique<StandInHost>();
};

TEST_F(MovieStreamManagerTest, OpeningAStreamLoadsThePlaceholderThenTheNextFakePath) {
  struct Row {
    const char* name;
    std::optional<int> layer;
  };
  const Row rows[] = {{"main movie", std::nullopt}, {"level 3", 3}, {"level 0", 0}};
  std::uint32_t expected = 100;
  for (const Row& row : rows) {
    host_->messages.clear();
    ComPtr<IStream> writer;
    writer = adoptReference(openMovieStream(*library_, host_->window(), row.layer));
    ASSERT_TRUE(writer) << row.name;
    const UINT code = row.layer ? DEF_MSG_LOAD_MOVIE_W : DEF_MSG_PUT_MOVIE_W;
    const LONG layer = row.layer ? *row.layer : -1;
    ASSERT_EQ(host_->messages.size(), 2u) << row.name;
    EXPECT_EQ(host_->messages[0].code, code) << row.name;
    EXPECT_EQ(host_->messages[0].url, widen(kPlaceholderUrl)) << row.name;
    EXPECT_EQ(host_->messages[0].layer, layer) << row.name;
    EXPECT_EQ(host_->messages[1].code, code) << row.name;
    EXPECT_EQ(host_->messages[1].url, fakePath(expected)) << row.name;
    EXPECT_EQ(host_->messages[1].layer, layer) << row.name;
    ++expected;
  }
  EXPECT_EQ(openMovieStream(*library_, nullptr, std::nullopt), nullptr);
  EXPECT_EQ(manager().nextNumber(), expected);
}

TEST_F(MovieStreamManagerTest, ABoundStreamDeliversEveryWriteAndEndsAtTheLastRelease) {
  // Writes before the bind, then writes after it: everything so far arrives each time.
  struct Row {
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> after;
    Events events;
  };
  const Row rows[] = {
      {"all before the bind", {"abc", "defg"}, {}, {"start", "data 7", "stop 00000000"}},
      {"all after the bind", {}, {"abc", "defg"}, {"start", "data 3", "data 7", "stop 00000000"}},
      {"some before, some after", {"abc"}, {"de", "fg"}, {"start", "data 3", "data 5", "data 7", "stop 00000000"}},
      {"nothing", {}, {}, {"start", "stop 00000000"}},
  };
  for (const Row& row : rows) {
    ComPtr<IStream> writer;
    writer = adoptReference(openMovieStream(*library_, host_->window(), std::nullopt));
    ASSERT_TRUE(writer) << row.name;
    std::string all;
    for (const std::string& chunk : row.before) write(writer.Get(), chunk), all += chunk;
    Binding binding = bindUrl(*library_, host_->messages.back().url);
    ASSERT_EQ(binding.result, MK_S_ASYNCHRONOUS) << row.name;
    EXPECT_FALSE(binding.stream) << row.name;
    for (const std::string& chunk : row.after) write(writer.Get(), chunk), all += chunk;
    EXPECT_FALSE(binding.callback->stopped()) << row.name << ": the writer still holds the stream";
    ComPtr<IStream> extra = writer;
    writer.Reset();
    EXPECT_FALSE(binding.callback->stopped()) << row.name << ": a second reference still holds it";
    extra.Reset();
    EXPECT_EQ(binding.callback->events(), row.events) << row.name;
    EXPECT_EQ(binding.callback->bytes(), bytesOf(all)) << row.name;
  }
}

TEST_F(MovieStreamManagerTest, AFinishedStreamIsDeliveredAtBindTime) {
  const std::string movie(200000, 'm');
  ASSERT_TRUE(loadMovieFromMemory(*library_, host_->window(), movie.data(), static_cast<DWORD>(movie.size()),
                                  std::nullopt));
  Binding binding = bindUrl(*library_, fakePath(100));
  ASSERT_EQ(binding.result, MK_S_ASYNCHRONOUS);
  EXPECT_EQ(binding.callback->events(), (Events{"start", "data 200000", "stop 00000000"}));
  EXPECT_EQ(binding.callback->bytes(), bytesOf(movie));
}

TEST_F(MovieStreamManagerTest, WritesFromAnotherThreadReachTheBinding) {
  ComPtr<IStream> writer;
  writer = adoptReference(openMovieStream(*library_, host_->window(), std::nullopt));
  Binding binding = bindUrl(*library_, fakePath(100));
  ASSERT_EQ(binding.result, MK_S_ASYNCHRONOUS);
  std::string all;
  for (int i = 0; i < 50; ++i) all += "chunk" + std::to_string(i) + ";";
  IStream* given = writer.Detach();
  std::thread([given] {
    for (int i = 0; i < 50; ++i) {
      const std::string chunk = "chunk" + std::to_string(i) + ";";
      given->Write(chunk.data(), static_cast<ULONG>(chunk.size()), nullptr);
    }
    given->Release();
  }).join();
  EXPECT_TRUE(binding.callback->stopped());
  EXPECT_EQ(binding.callback->bytes(), bytesOf(all));
  EXPECT_EQ(binding.callback->events().size(), 52u);
}

std::string readRest(IStream* stream) {
  std::string text;
  char chunk[3];
  for (;;) {
    ULONG read = 0;
    stream->Read(chunk, sizeof chunk, &read);
    text.append(chunk, read);
    if (read < sizeof chunk) return text;
  }
}

TEST_F(MovieStreamManagerTest, EachDataStreamHoldsExactlyTheBytesWrittenBeforeIt) {
  ComPtr<IStream> writer = adoptReference(openMovieStream(*library_, host_->window(), std::nullopt));
  write(writer.Get(), "abc");
  Binding binding = bindUrl(*library_, fakePath(100));
  write(writer.Get(), "defg");
  const auto streams = binding.callback->streams();
  ASSERT_EQ(streams.size(), 2u);
  struct Row {
    std::size_t stream;
    LONGLONG move;
    DWORD origin;
    HRESULT result;
    ULONGLONG position;
    std::string rest;
  };
  const Row rows[] = {
      {0, 0, STREAM_SEEK_SET, S_OK, 0, "abc"},
      {0, 1, STREAM_SEEK_SET, S_OK, 1, "bc"},
      {0, -1, STREAM_SEEK_END, S_OK, 2, "c"},
      {0, 5, STREAM_SEEK_END, S_OK, 8, ""},
      {1, 2, STREAM_SEEK_SET, S_OK, 2, "cdefg"},
      {1, -8, STREAM_SEEK_END, STG_E_INVALIDFUNCTION, 0, ""},
      {1, 0, 7, STG_E_INVALIDFUNCTION, 0, ""},
  };
  for (const Row& row : rows) {
    IStream* stream = streams[row.stream].Get();
    LARGE_INTEGER move;
    move.QuadPart = row.move;
    ULARGE_INTEGER position = {};
    const std::string name =
        std::to_string(row.stream) + " " + std::to_string(row.move) + " " + std::to_string(row.origin);
    ASSERT_EQ(stream->Seek(move, row.origin, &position), row.result) << name;
    if (FAILED(row.result)) continue;
    EXPECT_EQ(position.QuadPart, row.position) << name;
    EXPECT_EQ(readRest(stream), row.rest) << name;
  }
  STATSTG stat = {};
  ASSERT_EQ(streams[0]->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 3u);
  LARGE_INTEGER one;
  one.QuadPart = 1;
  streams[1]->Seek(one, STREAM_SEEK_SET, nullptr);
  ComPtr<IStream> clone;
  ASSERT_EQ(streams[1]->Clone(&clone), S_OK);
  EXPECT_EQ(readRest(clone.Get()), "bcdefg");
  EXPECT_EQ(readRest(streams[1].Get()), "bcdefg");
  EXPECT_EQ(streams[1]->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
}

TEST_F(MovieStreamManagerTest, ManySmallWritesArriveWhole) {
  ComPtr<IStream> writer = adoptReference(openMovieStream(*library_, host_->window(), std::nullopt));
  Binding binding = bindUrl(*library_, fakePath(100));
  std::vector<std::uint8_t> all;
  std::uint8_t chunk[4096];
  for (int i = 0; i < 768; ++i) {
    for (std::size_t b = 0; b < sizeof chunk; ++b) chunk[b] = static_cast<std::uint8_t>(i * 7 + b);
    ASSERT_EQ(writer->Write(chunk, sizeof chunk, nullptr), S_OK);
    all.insert(all.end(), chunk, chunk + sizeof chunk);
  }
  writer.Reset();
  EXPECT_TRUE(binding.callback->stopped());
  EXPECT_EQ(binding.callback->bytes(), all);
}

TEST_F(MovieStreamManagerTest, WritersOutlivingTheLibraryNoLongerReachThePlayer) {
  ComPtr<IStream> writer = adoptReference(openMovieStream(*library_, host_->window(), std::nullopt));
  Binding binding = bindUrl(*library_, fakePath(100));
  write(writer.Get(), "abc");
  library_.reset();
  write(writer.Get(), "def");
  writer.Reset();
  EXPECT_EQ(binding.callback->events(), (Events{"start", "data 3"}));
}

TEST_F(MovieStreamManagerTest, EachMovieIsBoundOnceAndItsSecondBindIsARelativeRequest) {
  ComPtr<IStream> first;
  ComPtr<IStream> second;
  first = adoptReference(openMovieStream(*library_, host_->window(), std::nullopt));
  second = adoptReference(openMovieStream(*library_, host_->window(), 1));
  write(first.Get(), "first");
  write(second.Get(), "second");
  first.Reset();
  second.Reset();
  host_->onResource = [](const std::wstring&, IStream* stream) {
    stream->Write("again", 5, nullptr);
    return TRUE;
  };
  // Matching ignores the direction of the separators.
  std::wstring slashed = fakePath(101);
  std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
  Binding secondBind = bindUrl(*library_, slashed);
  Binding firstBind = bindUrl(*library_, fakePath(100));
  EXPECT_EQ(firstBind.callback->bytes(), bytesOf("first"));
  EXPECT_EQ(secondBind.callback->bytes(), bytesOf("second"));
  EXPECT_TRUE(host_->resourceRequests.empty());

  Binding again = bindUrl(*library_, fakePath(100));
  ASSERT_EQ(again.result, MK_S_ASYNCHRONOUS);
  EXPECT_EQ(host_->resourceRequests, std::vector<std::wstring>{widen(kMemoryMovieFileName)});
  EXPECT_EQ(again.callback->events(), (Events{"start", "data 5", "stop 00000000"}));
  EXPECT_EQ(again.callback->bytes(), bytesOf("again"));
}

TEST_F(MovieStreamManagerTest, PlaceholderAndUnknownNumbersAreRefused) {
  ComPtr<IStream> writer;
  writer = adoptReference(openMovieStream(*library_, host_->window(), std::nullopt));
  struct Row {
    std::wstring url;
    HRESULT result;
  };
  const Row rows[] = {
      {widen(kPlaceholderUrl), MK_E_NOSTORAGE},
      {fakePath(99, L"sub/file.swf"), E_FAIL},
      {fakePath(101, L"file.swf"), E_FAIL},
      {fakePath(100, L""), E_FAIL},
  };
  for (const Row& row : rows) {
    Binding binding = bindUrl(*library_, row.url);
    EXPECT_EQ(binding.result, row.result) << std::string(row.url.begin(), row.url.end());
    EXPECT_TRUE(binding.callback->events().empty()) << std::string(row.url.begin(), row.url.end());
  }
  EXPECT_TRUE(host_->resourceRequests.empty());
  // A host gone takes its numbers with it, whether it was forgotten or just destroyed.
  manager().forgetWindow(host_->window());
  EXPECT_EQ(bindUrl(*library_, fakePath(100, L"file.swf")).result, E_FAIL);
  EXPECT_TRUE(host_->resourceRequests.empty());
  auto other = std::make_unique<StandInHost>();
  ComPtr<IStream> otherWriter = adoptReference(openMovieStream(*library_, other->window(), std::nullopt));
  ASSERT_TRUE(otherWriter);
  other.reset();
  EXPECT_EQ(bindUrl(*library_, fakePath(101, L"file.swf")).result, E_FAIL);
}

TEST_F(MovieStreamManagerTest, RelativeRequestsGoToTheHostThenToBaseOrTheCurrentDirectory) {
  test::TempDirectory folder(L"kov-streams");
  ASSERT_TRUE(::CreateDirectoryW(folder.file(L"sub").c_str(), nullptr));
  ASSERT_TRUE(test::writeTextFile(folder.file(L"sub\\file.swf"), "from disk"));
  wchar_t previous[MAX_PATH];
  ::GetCurrentDirectoryW(MAX_PATH, previous);
  struct Row {
    const char* name;
    bool handled;
    std::wstring base;
    bool inCurrentDirectory;
    std::string bytes;
  };
  const Row rows[] = {
      {"handled by the host", true, folder.path(), false, "from the host"},
      {"unhandled, under Base", false, folder.path(), false, "from disk"},
      {"unhandled, no Base, under the current directory", false, L"", true, "from disk"},
  };
  ComPtr<IStream> writer;
  writer = adoptReference(openMovieStream(*library_, host_->window(), std::nullopt));
  writer.Reset();
  for (const Row& row : rows) {
    host_->resourceRequests.clear();
    host_->base = row.base;
    host_->onResource = [&row](const std::wstring&, IStream* stream) {
      if (row.handled) stream->Write(row.bytes.data(), static_cast<ULONG>(row.bytes.size()), nullptr);
      return row.handled ? TRUE : FALSE;
    };
    ::SetCurrentDirectoryW(row.inCurrentDirectory ? folder.path().c_str() : previous);
    Binding binding = bindUrl(*library_, fakePath(100, L"sub\\file.swf"));
    EXPECT_TRUE(SUCCEEDED(binding.result)) << row.name << ": " << std::hex << binding.result;
    EXPECT_EQ(host_->resourceRequests, std::vector<std::wstring>{L"sub/file.swf"}) << row.name;
    EXPECT_TRUE(pumpUntil([&] { return binding.callback->stopped(); })) << row.name;
    EXPECT_EQ(binding.callback->bytes(), bytesOf(row.bytes)) << row.name;
    const Events events = binding.callback->events();
    ASSERT_FALSE(events.empty()) << row.name;
    EXPECT_EQ(events.back(), "stop 00000000") << row.name;
  }
  ::SetCurrentDirectoryW(previous);
}

struct HandlerLog {
  std::vector<std::string> calls;
  PlayerLibrary* library = nullptr;
  ComPtr<IStream> kept;
};

struct HandlerCase {
  const char* name;
  HRESULT result;
  const char* writes;    // written into the given stream
  const char* replaces;  // a stream of its own put in place of the given one
  bool keeps;            // keeps the given stream to write "late" after returning
};

HRESULT CALLBACK recordingHandler(LPCWSTR url, IStream** stream, PlayerLibrary* library, void* user) {
  auto* pair = static_cast<std::pair<HandlerLog*, const HandlerCase*>*>(user);
  HandlerLog& log = *pair->first;
  const HandlerCase& behaviour = *pair->second;
  log.calls.push_back(std::string(behaviour.name) + " " + std::string(url, url + std::wcslen(url)));
  log.library = library;
  if (behaviour.writes) (*stream)->Write(behaviour.writes, static_cast<ULONG>(std::strlen(behaviour.writes)), nullptr);
  if (behaviour.keeps) log.kept = *stream;
  if (behaviour.replaces) {
    IStream* own = nullptr;
    ::CreateStreamOnHGlobal(nullptr, TRUE, &own);
    own->Write(behaviour.replaces, static_cast<ULONG>(std::strlen(behaviour.replaces)), nullptr);
    *stream = own;  // its position is at the end: the copy starts from the beginning
  }
  return behaviour.result;
}

TEST_F(MovieStreamManagerTest, ResourceHandlersAnswerOtherUrlsInRegistrationOrder) {
  struct Row {
    const char* name;
    std::vector<HandlerCase> handlers;
    std::vector<std::string> called;
    std::string bytes;
  };
  const Row rows[] = {
      {"replacing the stream",
       {{"replacer", E_FAIL, nullptr, "replaced bytes", false}, {"unused", S_OK, "no", nullptr, false}},
       {"replacer"},
       "replaced bytes"},
      {"writing with S_OK", {{"writer", S_OK, "written", nullptr, false}}, {"writer"}, "written"},
      {"refusing, then writing",
       {{"refuser", E_FAIL, nullptr, nullptr, false}, {"writer", S_OK, "second", nullptr, false}},
       {"refuser", "writer"},
       "second"},
      {"writing later", {{"async", MK_S_ASYNCHRONOUS, "early ", nullptr, true}}, {"async"}, "early late"},
      {"null in place of the stream", {{"nuller", S_OK, "kept", nullptr, false}}, {"nuller"}, "kept"},
  };
  const std::wstring url = L"http://example.invalid/package/file.txt";
  for (const Row& row : rows) {
    auto library = test::mapPlayerControl();
    ASSERT_TRUE(library);
    HandlerLog log;
    std::vector<std::pair<HandlerLog*, const HandlerCase*>> users;
    users.reserve(row.handlers.size());
    DWORD expectedId = 1;
    for (const HandlerCase& handler : row.handlers) {
      users.emplace_back(&log, &handler);
      EXPECT_EQ(addResourceHandler(*library, &recordingHandler, &users.back()), expectedId++) << row.name;
    }
    Binding binding = bindUrl(*library, url);
    EXPECT_EQ(binding.result, MK_S_ASYNCHRONOUS) << row.name;
    std::vector<std::string> called;
    for (const std::string& call : log.calls) called.push_back(call.substr(0, call.find(' ')));
    EXPECT_EQ(called, row.called) << row.name;
    EXPECT_EQ(log.calls.front(), row.called.front() + " http://example.invalid/package/file.txt") << row.name;
    EXPECT_EQ(log.library, library.get()) << row.name;
    if (log.kept) {
      EXPECT_FALSE(binding.callback->stopped()) << row.name;
      log.kept->Write("late", 4, nullptr);
      log.kept.Reset();
    }
    EXPECT_TRUE(binding.callback->stopped()) << row.name;
    EXPECT_EQ(binding.callback->bytes(), bytesOf(row.bytes)) << row.name;
  }
}

TEST_F(MovieStreamManagerTest, UrlsNoHandlerAnswersAreBoundByUrlmon) {
  test::TempDirectory folder(L"kov-streams");
  ASSERT_TRUE(test::writeTextFile(folder.file(L"plain.txt"), "plain file"));
  HandlerLog log;
  const HandlerCase refuser = {"refuser", E_FAIL, nullptr, nullptr, false};
  std::pair<HandlerLog*, const HandlerCase*> user(&log, &refuser);
  addResourceHandler(*library_, &recordingHandler, &user);
  Binding binding = bindUrl(*library_, folder.file(L"plain.txt"));
  EXPECT_TRUE(SUCCEEDED(binding.result)) << std::hex << binding.result;
  EXPECT_EQ(log.calls.size(), 1u);
  EXPECT_TRUE(pumpUntil([&] { return binding.callback->stopped(); }));
  EXPECT_EQ(binding.callback->bytes(), bytesOf("plain file"));
}

TEST_F(MovieStreamManagerTest, CreateFileOfAFakeRelativeNameOpensTheFileUnderBase) {
  test::TempDirectory folder(L"kov-streams");
  ASSERT_TRUE(::CreateDirectoryW(folder.file(L"sub").c_str(), nullptr));
  ASSERT_TRUE(test::writeTextFile(folder.file(L"sub\\data.txt"), "under base"));
  ComPtr<IStream> writer;
  writer = adoptReference(openMovieStream(*library_, host_->window(), std::nullopt));
  host_->base = folder.path();
  const auto original = reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&::CreateFileA));
  struct Row {
    std::wstring path;
    std::string contents;  // empty: the open fails
  };
  const Row rows[] = {
      {fakePath(100, L"sub/data.txt"), "under base"},
      {fakePath(100, L"sub\\data.txt"), "under base"},
      {fakePath(100, L"sub/missing.txt"), ""},
      {fakePath(100), ""},
      {folder.file(L"sub\\data.txt"), "under base"},
  };
  for (const Row& row : rows) {
    const std::string path(row.path.begin(), row.path.end());
    const HANDLE file = manager().createFileA(original, path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (row.contents.empty()) {
      EXPECT_EQ(file, INVALID_HANDLE_VALUE) << path;
      continue;
    }
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    char text[64] = {};
    DWORD read = 0;
    ::ReadFile(file, text, sizeof text - 1, &read, nullptr);
    ::CloseHandle(file);
    EXPECT_EQ(std::string(text, read), row.contents) << path;
  }
}

TEST_F(MovieStreamManagerTest, TheWrapperMonikerIsTheUrlMonikerInEveryOtherMember) {
  const std::wstring url = L"http://example.invalid/a.swf";
  ComPtr<IMoniker> wrapper;
  ComPtr<IMoniker> real;
  ASSERT_EQ(manager().createUrlMoniker(nullptr, url.c_str(), &wrapper), S_OK);
  ASSERT_EQ(::CreateURLMoniker(nullptr, url.c_str(), &real), S_OK);
  ComPtr<IBindCtx> context;
  ASSERT_EQ(::CreateBindCtx(0, &context), S_OK);
  LPOLESTR wrapperName = nullptr;
  LPOLESTR realName = nullptr;
  ASSERT_EQ(wrapper->GetDisplayName(context.Get(), nullptr, &wrapperName), S_OK);
  ASSERT_EQ(real->GetDisplayName(context.Get(), nullptr, &realName), S_OK);
  EXPECT_STREQ(wrapperName, realName);
  ::CoTaskMemFree(wrapperName);
  ::CoTaskMemFree(realName);
  CLSID wrapperClass = {};
  CLSID realClass = {};
  EXPECT_EQ(wrapper->GetClassID(&wrapperClass), S_OK);
  EXPECT_EQ(real->GetClassID(&realClass), S_OK);
  EXPECT_EQ(wrapperClass, realClass);
  EXPECT_EQ(wrapper->IsEqual(real.Get()), S_OK);
  DWORD kind = 0;
  EXPECT_EQ(wrapper->IsSystemMoniker(&kind), S_OK);
  EXPECT_EQ(kind, static_cast<DWORD>(MKSYS_URLMONIKER));
}

TEST_F(MovieStreamManagerTest, HostileWritesFailCleanly) {
  ComPtr<IStream> writer;
  writer = adoptReference(openMovieStream(*library_, host_->window(), std::nullopt));
  ULONG written = 7;
  EXPECT_EQ(writer->Write(nullptr, 10, &written), STG_E_INVALIDPOINTER);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(writer->Write(nullptr, 0, &written), S_OK);
  char byte = 0;
  ULONG read = 5;
  EXPECT_EQ(writer->Read(&byte, 1, &read), STG_E_ACCESSDENIED);
  EXPECT_EQ(read, 0u);
  EXPECT_FALSE(loadMovieFromMemory(*library_, host_->window(), nullptr, 10, std::nullopt));
}

}  // namespace
}  // namespace kov::player
