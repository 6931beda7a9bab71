// The player messages sent with SendMessage to a real control host window playing a movie from
// memory: the window hands them to the member messages with its control, in both text forms.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_fixture.h"
#include "player/host_protocol.h"

namespace kov::player {
namespace {

using test::HostWindow;

template <typename Char, typename Block>
std::basic_string<Char> fetchThroughWindow(HWND host, UINT message, Block block, const std::string& row) {
  block.buffer = nullptr;
  EXPECT_EQ(::SendMessageW(host, message, 0, reinterpret_cast<LPARAM>(&block)), 1) << row;
  EXPECT_EQ(block.result, S_OK) << row;
  if (block.length < 1) return {};
  std::vector<Char> buffer(static_cast<std::size_t>(block.length), Char('#'));
  block.buffer = buffer.data();
  ::SendMessageW(host, message, 0, reinterpret_cast<LPARAM>(&block));
  EXPECT_EQ(block.result, S_OK) << row;
  return std::basic_string<Char>(buffer.data());
}

TEST(PlayerMessagesThroughAHost, TheHostWindowAnswersWithItsControl) {
  HostWindow window;
  ASSERT_TRUE(window.problem().empty()) << window.problem();
  test::MovieSource movie;
  movie.script =
      "import flash.external.ExternalInterface;\n"
      "greeting = 'hello';\n"
      "ExternalInterface.addCallback('twice', null, function (x) { return x + x; });\n"
      "stop();\n";
  ASSERT_TRUE(window.playMemory(test::compileMovie(movie)));
  const HWND host = window.host();

  ValueBlock version{0, E_UNEXPECTED};
  EXPECT_EQ(::SendMessageW(host, DEF_MSG_FLASH_VERSION, 0, reinterpret_cast<LPARAM>(&version)), 1);
  EXPECT_EQ(version.result, S_OK);
  EXPECT_EQ((version.value >> 16) & 0xFF, 9);

  EXPECT_EQ(fetchThroughWindow<wchar_t>(host, DEF_MSG_GET_VARIABLE_W,
                                        NamedTextOutBlock<wchar_t>{{L"greeting", 0}, nullptr, 0, E_UNEXPECTED}, "W"),
            L"hello");
  TwoStringBlock<char> assign{{"greeting", 0}, {"bonjour", 0}, E_UNEXPECTED};
  EXPECT_EQ(::SendMessageW(host, DEF_MSG_SET_VARIABLE_A, 0, reinterpret_cast<LPARAM>(&assign)), 1);
  EXPECT_EQ(assign.result, S_OK);
  EXPECT_EQ(fetchThroughWindow<char>(host, DEF_MSG_GET_VARIABLE_A,
                                     NamedTextOutBlock<char>{{"greeting", 0}, nullptr, 0, E_UNEXPECTED}, "A"),
            "bonjour");

  BSTR request = ::SysAllocString(
      L"<invoke name=\"twice\" returntype=\"xml\"><arguments><number>21</number></arguments></invoke>");
  BSTR response = nullptr;
  CallFunctionBlock call{request, &response, E_UNEXPECTED};
  EXPECT_EQ(::SendMessageW(host, DEF_MSG_CALL_FUNCTION, 0, reinterpret_cast<LPARAM>(&call)), 1);
  EXPECT_EQ(call.result, S_OK);
  EXPECT_EQ(response ? std::wstring(response) : L"(none)", L"<number>42</number>");
  ::SysFreeString(response);
  ::SysFreeString(request);
}

}  // namespace
}  // namespace kov::player
