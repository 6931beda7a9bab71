// The player library mapped from memory, under Wine: crafted DLLs whose exported functions
// show relocation, import resolution and the redirected imports at work, and our player
// control DLL creating a working control without the system loader.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pe_builder.h"
#include "player/player_library.h"
#include "temp_directory.h"
#include "win/com_ptr.h"

#ifdef KOV_PLAYER_CONTROL_DLL
#include "win/flash_interface.h"
#endif

namespace kov::player {
namespace {

using test::PeBuilder;

constexpr std::uint32_t kMarker = 0x11223344;
constexpr WORD kMenuId = 5;
constexpr WORD kCursorGroupId = 1;
constexpr std::uint8_t kCursorId = 9;
constexpr WORD kSysStringLenOrdinal = 7;  // oleaut32's ordinals are fixed

struct CraftedOptions {
  int relocationPadding = 0;
  bool boundImports = false;
};

// Exports: ReadWord (a relocated absolute read), ProcessId (kernel32 by name), StringLength
// (oleaut32 by ordinal) and forwarders to the redirected LoadLibraryA, RegisterClassA,
// CreateWindowExA, UnregisterClassA and LoadMenuA; a two-item menu resource.
std::vector<std::uint8_t> craftedLibrary(const CraftedOptions& options = {}) {
  PeBuilder builder;
  const std::uint32_t marker = builder.add({0x44, 0x33, 0x22, 0x11});
  builder.addExport("ReadWord", builder.addReadWordFunction(marker));
  const auto kernel = builder.addImport(
      "KERNEL32.dll", {{"GetCurrentProcessId"}, {"LoadLibraryA"}, {"FlushInstructionCache"}}, options.boundImports);
  const auto oleaut = builder.addImport("oleaut32.dll", {{"", kSysStringLenOrdinal}});
  const auto user = builder.addImport(
      "user32.dll", {{"RegisterClassA"}, {"CreateWindowExA"}, {"UnregisterClassA"}, {"LoadMenuA"}, {"LoadCursorA"}},
      options.boundImports);
  builder.addExport("ProcessId", builder.addForwardFunction(kernel[0]));
  builder.addExport("Load", builder.addForwardFunction(kernel[1]));
  builder.addExport("Flush", builder.addForwardFunction(kernel[2]));
  builder.addExport("StringLength", builder.addForwardFunction(oleaut[0]));
  builder.addExport("Register", builder.addForwardFunction(user[0]));
  builder.addExport("Create", builder.addForwardFunction(user[1]));
  builder.addExport("Unregister", builder.addForwardFunction(user[2]));
  builder.addExport("Menu", builder.addForwardFunction(user[3]));
  builder.addExport("Cursor", builder.addForwardFunction(user[4]));
  // MENUITEMTEMPLATE: "A" (id 1), "B" (id 2, last)
  builder.addResource(4, kMenuId, 0, {0, 0, 0, 0, 0, 0, 1, 0, 'A', 0, 0, 0, 0x80, 0, 2, 0, 'B', 0, 0, 0});
  // Cursor group 1 naming cursor 9: 32 x 32, monochrome, hot spot (16, 16).
  std::vector<std::uint8_t> cursor = {16, 0, 16, 0, 40, 0, 0, 0, 32, 0, 0, 0, 64, 0, 0, 0, 1, 0, 1, 0};
  cursor.resize(4 + 40 + 2 * 4 + 32 * (4 + 4), 0);
  const auto cursorSize = static_cast<std::uint8_t>(cursor.size() & 0xFF), cursorSizeHigh = static_cast<std::uint8_t>(cursor.size() >> 8);
  builder.addResource(12, kCursorGroupId, 0,
                      {0, 0, 2, 0, 1, 0, 32, 0, 64, 0, 1, 0, 1, 0, cursorSize, cursorSizeHigh, 0, 0, kCursorId, 0});
  builder.addResource(1, kCursorId, 0, cursor);
  builder.setRelocationPadding(options.relocationPadding);
  return builder.build();
}

template <typename Function>
Function exported(const PlayerLibrary& library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(library.getProcAddress(name)));
}

std::unique_ptr<PlayerLibrary> createFrom(const std::vector<std::uint8_t>& bytes, std::string* error = nullptr) {
  return PlayerLibrary::create(bytes.data(), bytes.size(), error);
}

// Holds the crafted images' preferred base so that every mapping has to be relocated.
class PlayerLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    preferredBase_ = ::VirtualAlloc(reinterpret_cast<void*>(PeBuilder::kImageBase), 0x10000, MEM_RESERVE, PAGE_NOACCESS);
  }
  void TearDown() override {
    if (preferredBase_) ::VirtualFree(preferredBase_, 0, MEM_RELEASE);
  }
  void* preferredBase_ = nullptr;
};

TEST_F(PlayerLibraryTest, CraftedImagesRunWithRelocatedAddressesAndResolvedImports) {
  struct Row {
    const char* name;
    CraftedOptions options;
  };
  const Row rows[] = {
      {"plain descriptors", {0, false}},
      {"relocation padding", {3, false}},
      {"bound descriptors", {1, true}},
  };
  BSTR text = ::SysAllocString(L"four");
  for (const Row& row : rows) {
    std::string error;
    auto library = createFrom(craftedLibrary(row.options), &error);
    ASSERT_TRUE(library) << row.name << ": " << error;
    EXPECT_NE(reinterpret_cast<std::uintptr_t>(library->imageBase()), PeBuilder::kImageBase) << row.name;
    const auto readWord = exported<std::uint32_t (*)()>(*library, "ReadWord");
    const auto processId = exported<decltype(&::GetCurrentProcessId)>(*library, "ProcessId");
    const auto stringLength = exported<decltype(&::SysStringLen)>(*library, "StringLength");
    ASSERT_TRUE(readWord && processId && stringLength) << row.name;
    EXPECT_EQ(readWord(), kMarker) << row.name;
    EXPECT_EQ(processId(), ::GetCurrentProcessId()) << row.name;
    EXPECT_EQ(stringLength(text), 4u) << row.name;
  }
  ::SysFreeString(text);
}

TEST_F(PlayerLibraryTest, DamagedImagesFailCreateWithoutCrashing) {
  const std::vector<std::uint8_t> good = craftedLibrary();
  struct Row {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  auto setWord = [](std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
  };
  const Row rows[] = {
      {"empty", [](auto& f) { f.clear(); }},
      {"headers only", [](auto& f) { f.resize(0x200); }},
      {"cut in the section", [](auto& f) { f.resize(f.size() / 2); }},
      {"SizeOfImage below its section", [&](auto& f) { setWord(f, PeBuilder::kSizeOfImageOffset, 0x800); }},
      {"e_lfanew past the end", [&](auto& f) { setWord(f, 0x3C, 0x7FFFFFF0); }},
      {"section data past the end", [&](auto& f) { setWord(f, PeBuilder::kSectionTableOffset + 20, 0x00FFFFF0); }},
  };
  for (const Row& row : rows) {
    std::vector<std::uint8_t> file = good;
    row.damage(file);
    std::string error;
    EXPECT_FALSE(createFrom(file, &error)) << row.name;
    EXPECT_FALSE(error.empty()) << row.name;
  }
  EXPECT_FALSE(PlayerLibrary::create(nullptr, 0)) << "no image";
}

TEST_F(PlayerLibraryTest, ExportLookupIsCaseSensitive) {
  auto library = createFrom(craftedLibrary());
  ASSERT_TRUE(library);
  EXPECT_NE(library->getProcAddress("ReadWord"), nullptr);
  for (const char* name : {"readword", "READWORD", "ReadWor", "ReadWordX"}) {
    EXPECT_EQ(library->getProcAddress(name), nullptr) << name;
  }
}

TEST_F(PlayerLibraryTest, SupportLibraryIsRefusedOnlyWhenGivenWithAPath) {
  auto library = createFrom(craftedLibrary());
  ASSERT_TRUE(library);
  const auto load = exported<decltype(&::LoadLibraryA)>(*library, "Load");
  ASSERT_TRUE(load);
  test::TempDirectory folder(L"kov-swsupport");
  const std::vector<std::uint8_t> loadable = PeBuilder().build();
  ASSERT_TRUE(test::writeBinaryFile(folder.file(L"swsupport.dll"), {loadable.begin(), loadable.end()}));
  const std::string folderPath(folder.path().begin(), folder.path().end());
  ASSERT_TRUE(::SetDllDirectoryA(folderPath.c_str()));

  struct Row {
    std::string path;
    bool loads;
  };
  const Row rows[] = {
      {folderPath + "\\swsupport.dll", false},
      {folderPath + "\\SWSUPPORT.DLL", false},
      {"C:\\anywhere\\SwSupport", false},
      {"swsupport.dll", true},
      {"SWSUPPORT.DLL", true},
      {"kernel32.dll", true},
  };
  for (const Row& row : rows) {
    HMODULE module = load(row.path.c_str());
    EXPECT_EQ(module != nullptr, row.loads) << row.path;
    if (module) ::FreeLibrary(module);
  }
  ::SetDllDirectoryA(nullptr);
}

TEST_F(PlayerLibraryTest, OneClassNameInTwoLibrariesGivesTwoClassesAndBothWindowsAreMade) {
  auto first = createFrom(craftedLibrary());
  auto second = createFrom(craftedLibrary());
  ASSERT_TRUE(first && second);
  std::vector<HWND> windows;
  std::vector<std::string> registeredNames;
  for (PlayerLibrary* library : {first.get(), second.get()}) {
    const auto registerClass = exported<decltype(&::RegisterClassA)>(*library, "Register");
    const auto createWindow = exported<decltype(&::CreateWindowExA)>(*library, "Create");
    ASSERT_TRUE(registerClass && createWindow);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = ::DefWindowProcA;
    windowClass.hInstance = reinterpret_cast<HINSTANCE>(library->imageBase());
    windowClass.lpszClassName = "PlayerStage";
    ASSERT_NE(registerClass(&windowClass), 0);
    HWND window = createWindow(0, "PlayerStage", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               reinterpret_cast<HINSTANCE>(library->imageBase()), nullptr);
    ASSERT_NE(window, nullptr);
    char name[256] = {};
    ::GetClassNameA(window, name, sizeof name);
    EXPECT_STRNE(name, "PlayerStage");
    windows.push_back(window);
    registeredNames.push_back(name);
  }
  EXPECT_NE(registeredNames[0], registeredNames[1]);
  for (HWND window : windows) ::DestroyWindow(window);
  for (PlayerLibrary* library : {first.get(), second.get()}) {
    const auto unregisterClass = exported<decltype(&::UnregisterClassA)>(*library, "Unregister");
    EXPECT_TRUE(unregisterClass("PlayerStage", reinterpret_cast<HINSTANCE>(library->imageBase())));
  }
}

TEST_F(PlayerLibraryTest, MenusOfTheImageComeFromItsResources) {
  auto library = createFrom(craftedLibrary());
  ASSERT_TRUE(library);
  const auto loadMenu = exported<decltype(&::LoadMenuA)>(*library, "Menu");
  ASSERT_TRUE(loadMenu);
  const auto image = reinterpret_cast<HINSTANCE>(library->imageBase());
  struct Row {
    const char* name;
    LPCSTR menu;
    int items;  // -1: no menu
  };
  const Row rows[] = {
      {"by id", MAKEINTRESOURCEA(kMenuId), 2},
      {"by #id text", "#5", 2},
      {"unknown id", MAKEINTRESOURCEA(kMenuId + 1), -1},
      {"unknown name", "NOSUCHMENU", -1},
  };
  for (const Row& row : rows) {
    HMENU menu = loadMenu(image, row.menu);
    EXPECT_EQ(menu ? ::GetMenuItemCount(menu) : -1, row.items) << row.name;
    if (menu) ::DestroyMenu(menu);
  }
  const auto resource = library->findResource(MAKEINTRESOURCEW(4), MAKEINTRESOURCEW(kMenuId));
  ASSERT_TRUE(resource);
  EXPECT_EQ(resource->size, 20u);
}

TEST_F(PlayerLibraryTest, CursorsOfTheImageAreBuiltOnceFromItsResources) {
  auto library = createFrom(craftedLibrary());
  ASSERT_TRUE(library);
  const auto loadCursor = exported<decltype(&::LoadCursorA)>(*library, "Cursor");
  ASSERT_TRUE(loadCursor);
  const auto image = reinterpret_cast<HINSTANCE>(library->imageBase());
  HCURSOR cursor = loadCursor(image, MAKEINTRESOURCEA(kCursorGroupId));
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(loadCursor(image, MAKEINTRESOURCEA(kCursorGroupId)), cursor) << "a second load builds a second cursor";
  ICONINFO info = {};
  ASSERT_TRUE(::GetIconInfo(cursor, &info));
  EXPECT_EQ(info.xHotspot, 16u);
  EXPECT_EQ(info.yHotspot, 16u);
  if (info.hbmMask) ::DeleteObject(info.hbmMask);
  if (info.hbmColor) ::DeleteObject(info.hbmColor);
  EXPECT_EQ(loadCursor(image, MAKEINTRESOURCEA(kCursorGroupId + 1)), nullptr) << "unknown group";
  EXPECT_NE(loadCursor(nullptr, MAKEINTRESOURCEA(32512)), nullptr) << "system arrow cursor";
}

TEST_F(PlayerLibraryTest, FlushingTheInstructionCacheMakesThePagesExecutable) {
  auto library = createFrom(craftedLibrary());
  ASSERT_TRUE(library);
  const auto flush = exported<decltype(&::FlushInstructionCache)>(*library, "Flush");
  ASSERT_TRUE(flush);
  void* code = ::VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  ASSERT_NE(code, nullptr);
  EXPECT_TRUE(flush(::GetCurrentProcess(), code, 16));
  MEMORY_BASIC_INFORMATION page = {};
  ASSERT_NE(::VirtualQuery(code, &page, sizeof page), 0u);
  EXPECT_EQ(page.Protect, static_cast<DWORD>(PAGE_EXECUTE_READWRITE));
  ::VirtualFree(code, 0, MEM_RELEASE);
}

PlayerLibrary* createdBy = nullptr;
LRESULT onCreate(PlayerLibrary& library, HWND, WPARAM, LPARAM) {
  createdBy = &library;
  return 0;
}

TEST_F(PlayerLibraryTest, HostWindowClassesReachTheirLibraryOnCreate) {
  auto library = createFrom(craftedLibrary());
  ASSERT_TRUE(library);
  ASSERT_NE(library->ansiClassAtom(), 0);
  ASSERT_NE(library->unicodeClassAtom(), 0);
  PlayerLibrary::setWindowCreationHandler(&onCreate);
  struct Row {
    const char* name;
    std::function<HWND()> create;
  };
  const Row rows[] = {
      {"Unicode class",
       [&] {
         return ::CreateWindowExW(0, MAKEINTATOM(library->unicodeClassAtom()), L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                                  nullptr, ::GetModuleHandleW(nullptr), nullptr);
       }},
      {"ANSI class",
       [&] {
         return ::CreateWindowExA(0, library->ansiClassName().c_str(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
       }},
  };
  for (const Row& row : rows) {
    createdBy = nullptr;
    HWND window = row.create();
    EXPECT_NE(window, nullptr) << row.name;
    EXPECT_EQ(createdBy, library.get()) << row.name;
    if (window) ::DestroyWindow(window);
  }
  PlayerLibrary::setWindowCreationHandler(nullptr);
}

TEST(PlayerLibraryDisplay, TransparencyIsSupportedOnTheTestDisplay) {
  // The test display has 24 bits per pixel and Wine's user32 has UpdateLayeredWindow.
  EXPECT_TRUE(PlayerLibrary::isTransparencySupported());
}

#ifdef KOV_PLAYER_CONTROL_DLL
std::vector<std::uint8_t> playerControlImage() {
  std::wstring path = L"Z:";
  for (const char* p = KOV_PLAYER_CONTROL_DLL; *p; ++p) path += static_cast<wchar_t>(*p == '/' ? '\\' : *p);
  const auto bytes = test::readBinaryFile(path);
  return {bytes.begin(), bytes.end()};
}

TEST(PlayerControlFromMemory, CreatesAWorkingControlWithoutTheSystemLoader) {
  const auto image = playerControlImage();
  ASSERT_FALSE(image.empty());
  std::string error;
  auto library = PlayerLibrary::create(image.data(), image.size(), &error);
  ASSERT_TRUE(library) << error;
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  const auto getClassObject = exported<GetClassObject>(*library, "DllGetClassObject");
  ASSERT_TRUE(getClassObject);
  win::ComPtr<IClassFactory> factory;
  ASSERT_EQ(getClassObject(control::kClsidShockwaveFlash, IID_IClassFactory,
                           reinterpret_cast<void**>(factory.GetAddressOf())),
            S_OK);
  win::ComPtr<control::IShockwaveFlash> flash;
  ASSERT_EQ(factory->CreateInstance(nullptr, control::kIidShockwaveFlash, reinterpret_cast<void**>(flash.GetAddressOf())),
            S_OK);
  long version = 0;
  ASSERT_EQ(flash->FlashVersion(&version), S_OK);
  EXPECT_EQ((version >> 16) & 0xFF, 9);
  flash.Reset();
  factory.Reset();
}

TEST(PlayerControlFromMemory, TruncatedCopiesFailCreate) {
  const auto image = playerControlImage();
  ASSERT_FALSE(image.empty());
  for (const std::size_t size : {std::size_t{64}, std::size_t{1024}, image.size() / 2}) {
    std::string error;
    EXPECT_FALSE(PlayerLibrary::create(image.data(), size, &error)) << size << " bytes";
  }
}
#endif

}  // namespace
}  // namespace kov::player
