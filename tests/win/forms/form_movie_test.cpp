// The form interface's control calls against our player control playing a movie in the form's
// host: the call variable, ExternalInterface calls, variables of any length, scale mode.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form_test_support.h"
#include "host_fixture.h"
#include "player/host_protocol.h"
#include "temp_directory.h"

namespace kov::test {
namespace {

bool playInForm(HWND host, const std::vector<std::uint8_t>& movie) {
  player::MemoryMovieBlock block = {movie.data(), static_cast<DWORD>(movie.size())};
  if (::SendMessageW(host, player::DEF_MSG_LOAD_MOVIE_FROM_MEMORY, 0, reinterpret_cast<LPARAM>(&block)) != 1) {
    return false;
  }
  return pumpUntil(
      [&] {
        player::ValueBlock state{0, E_FAIL};
        ::SendMessageW(host, player::DEF_MSG_GET_READY_STATE, 0, reinterpret_cast<LPARAM>(&state));
        return SUCCEEDED(state.result) && state.value == 4;
      },
      20000);
}

std::wstring textProperty(HWND host, UINT message) {
  player::StringOutBlock<wchar_t> sizing{nullptr, 0, E_FAIL};
  ::SendMessageW(host, message, 0, reinterpret_cast<LPARAM>(&sizing));
  if (FAILED(sizing.result) || sizing.length < 1) return L"(failed)";
  std::vector<wchar_t> buffer(static_cast<std::size_t>(sizing.length), L'#');
  player::StringOutBlock<wchar_t> fetch{buffer.data(), sizing.length, E_FAIL};
  ::SendMessageW(host, message, 0, reinterpret_cast<LPARAM>(&fetch));
  return SUCCEEDED(fetch.result) ? std::wstring(buffer.data()) : L"(failed)";
}

TEST_F(FormTest, MovieCallsGoThroughTheControlHost) {
  auto form = createForm(formSettings());
  ASSERT_TRUE(form);
  MovieSource movie;
  movie.script =
      "import flash.external.ExternalInterface;\n"
      "kov = new Object();\n"
      "calls = '';\n"
      "ExternalInterface.addCallback('record', null, function (a, b) { _root.calls += a + '|' + b + ';'; });\n"
      "stop();\n";
  ASSERT_TRUE(playInForm(form->host, compileMovie(movie)));

  struct Row {
    const char* name;
    int (*call)(forms::Form&);
    std::wstring variable;
  };
  const Row rows[] = {
      {"callMovieFunction joins path and arguments",
       [](forms::Form& f) { return int(f.callMovieFunction(L"f", L"a!}}v{}!b")); }, L"f!}}v{}!a!}}v{}!b"},
      {"invokeMovieFunction splits at the separator",
       [](forms::Form& f) { return int(f.invokeMovieFunction(L"go", L"1,2,", L",")); }, L"go!}}v{}!1!}}v{}!2!}}v{}!"},
      {"invokeMovieFunction2 with a separator the text lacks",
       [](forms::Form& f) { return int(f.invokeMovieFunction2(L"one", L"x,y", L"@{}@")); }, L"one!}}v{}!x,y"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.call(*form), 1) << row.name;
    EXPECT_EQ(std::wstring(form->getVariable(L"kov.__callFunction")), row.variable) << row.name;
  }

  form->usesExternalInterface = true;
  EXPECT_EQ(form->invokeMovieFunction(L"record", L"x,y", L","), 1);
  EXPECT_EQ(form->callMovieXml(
                L"<invoke name=\"record\" returntype=\"xml\"><arguments><string>p</string><string>q</string>"
                L"</arguments></invoke>"),
            1);
  EXPECT_EQ(std::wstring(form->getVariable(L"calls")), L"x|y;p|q;");

  const std::wstring longText(3000, L'z');
  EXPECT_GE(form->setVariable(L"big", longText.c_str()), 0);
  EXPECT_EQ(std::wstring(form->getVariable(L"big")), longText);
  EXPECT_EQ(form->setVariable2(L"small", L"s"), 1);
  EXPECT_EQ(std::wstring(form->getVariable(L"small")), L"s");
  EXPECT_EQ(form->setScaleMode(1), 1);
  EXPECT_EQ(form->setAlignMode(0), 1);
  EXPECT_EQ(form->setBase(L"http://kov/"), 1);
  EXPECT_EQ(textProperty(form->host, player::DEF_MSG_GET_BASE_W), L"http://kov/");
  form->setBaseURL(L"http://kov/other/");
  EXPECT_EQ(textProperty(form->host, player::DEF_MSG_GET_BASE_W), L"http://kov/other/");
  form->setBgColor(L"#12AB34");
  EXPECT_EQ(textProperty(form->host, player::DEF_MSG_GET_BGCOLOR_W), L"#12AB34");
  EXPECT_EQ(textProperty(form->host, player::DEF_MSG_GET_WMODE_W), L"opaque") << "set at creation";
}

TEST_F(FormTest, LoadMovieLayerPlaysAFileOnTheGivenLevel) {
  auto form = createForm(formSettings());
  ASSERT_TRUE(form);
  MovieSource base;
  base.script = "stop();\n";
  ASSERT_TRUE(playInForm(form->host, compileMovie(base)));
  TempDirectory folder(L"kov-forms");
  MovieSource layer;
  layer.script = "marker = 'level one';\nstop();\n";
  const std::wstring path = folder.file(L"layer.swf");
  const std::vector<std::uint8_t> bytes = compileMovie(layer);
  ASSERT_TRUE(writeBinaryFile(path, {bytes.begin(), bytes.end()}));
  EXPECT_EQ(form->loadMovieLayer(L"1", path.c_str()), 1);
  EXPECT_TRUE(pumpUntil([&] { return std::wstring(form->getVariable(L"_level1.marker")) == L"level one"; }, 20000))
      << "got " << testing::PrintToString(std::wstring(form->getVariable(L"_level1.marker")));
}

}  // namespace
}  // namespace kov::test
