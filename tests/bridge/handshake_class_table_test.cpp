#include "bridge/handshake_class_table.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "bridge/integer_text.h"

namespace kov::bridge {
namespace {

HandshakeDesktop sampleDesktop() {
  HandshakeDesktop desktop;
  desktop.executablePath = uR"(C:\Games\Kov\title.exe)";
  desktop.screenWidth = 1024;
  desktop.screenHeight = 768;
  desktop.tempFolder = uR"(C:\Temp\)";
  desktop.shellFolders = {{0x24, uR"(C:\Windows)"}, {0x23, uR"(C:\ProgramData)"}};
  desktop.runtimeModuleNames = {u"kov.Extensions.Zip", u"kov.Clipboard", u"kov.Extensions.Bar",
                                u"kov.Extensions", u"kov.Application"};
  return desktop;
}

// Written from the table's rules, one entry per line.
const std::u16string kSampleTable = std::u16string() +
    uR"(Extensions<{!!x!!}><{!x!!}>)"
    uR"(Extensions.Bar<{!!x!!}><{!x!!}>)"
    uR"(Extensions.Zip<{!!x!!}><{!x!!}>)"
    uR"(GlobalVariables<{!!x!!}><{x}>string<{x}>ppsv<{x}><{!x!}><{!x!!}>)"
    uR"(@Browser<{!!x!!}>id<{x}>integer<{x}>set<{x}>-1<{!x!}>width<{x}>integer<{x}>getset<{x}>300<{!x!}>height<{x}>integer<{x}>getset<{x}>200<{!x!}>x<{x}>integer<{x}>getset<{x}>0<{!x!}>y<{x}>integer<{x}>getset<{x}>0<{!x!}>url<{x}>string<{x}>getset<{x}>0<{!x!}>visible<{x}>boolean<{x}>getset<{x}>true<{!x!}>source<{x}>string<{x}>getset<{x}>0<{!x!}>title<{x}>string<{x}>get<{x}>0<{!x!}>isBusy<{x}>boolean<{x}>get<{x}>false<{!x!}>favorites<{x}>array<{x}>get<{x}>[]<{!x!}>userAgent<{x}>string<{x}>set<{x}>0<{!x!}><{!x!!}>)"
    uR"(@ActiveX<{!!x!!}>id<{x}>integer<{x}>set<{x}>-1<{!x!}>width<{x}>integer<{x}>getset<{x}>300<{!x!}>height<{x}>integer<{x}>getset<{x}>200<{!x!}>x<{x}>integer<{x}>getset<{x}>0<{!x!}>y<{x}>integer<{x}>getset<{x}>0<{!x!}>visible<{x}>boolean<{x}>getset<{x}>true<{!x!}><{!x!!}>)"
    uR"(@MediaPlayer6<{!!x!!}>id<{x}>integer<{x}>set<{x}>-1<{!x!}>width<{x}>integer<{x}>getset<{x}>300<{!x!}>height<{x}>integer<{x}>getset<{x}>200<{!x!}>x<{x}>integer<{x}>getset<{x}>0<{!x!}>y<{x}>integer<{x}>getset<{x}>0<{!x!}>visible<{x}>boolean<{x}>getset<{x}>true<{!x!}>duration<{x}>string<{x}>getset<{x}>0<{!x!}>position<{x}>string<{x}>getset<{x}>0<{!x!}>balance<{x}>string<{x}>getset<{x}>0<{!x!}>volume<{x}>string<{x}>getset<{x}>0<{!x!}>isInstalled<{x}>boolean<{x}>getset<{x}>true<{!x!}>canSeek<{x}>boolean<{x}>getset<{x}>false<{!x!}>canScan<{x}>boolean<{x}>getset<{x}>false<{!x!}><{!x!!}>)"
    uR"(@MediaPlayer<{!!x!!}>id<{x}>integer<{x}>set<{x}>-1<{!x!}>width<{x}>integer<{x}>getset<{x}>300<{!x!}>height<{x}>integer<{x}>getset<{x}>200<{!x!}>x<{x}>integer<{x}>getset<{x}>0<{!x!}>y<{x}>integer<{x}>getset<{x}>0<{!x!}>visible<{x}>boolean<{x}>getset<{x}>0<{!x!}>duration<{x}>string<{x}>getset<{x}>0<{!x!}>position<{x}>string<{x}>getset<{x}>0<{!x!}>currentMarker<{x}>string<{x}>getset<{x}>0<{!x!}>volume<{x}>string<{x}>getset<{x}>0<{!x!}>balance<{x}>string<{x}>getset<{x}>0<{!x!}>markerCount<{x}>string<{x}>getset<{x}>0<{!x!}>source<{x}>string<{x}>getset<{x}>0<{!x!}>mediaName<{x}>string<{x}>getset<{x}>0<{!x!}>mediaWidth<{x}>string<{x}>getset<{x}>0<{!x!}>mediaHeight<{x}>string<{x}>getset<{x}>0<{!x!}>isInstalled<{x}>boolean<{x}>getset<{x}>0<{!x!}>canSeek<{x}>boolean<{x}>getset<{x}>false<{!x!}>canScan<{x}>boolean<{x}>getset<{x}>false<{!x!}><{!x!!}>)"
    uR"(@QuickTime<{!!x!!}>id<{x}>integer<{x}>set<{x}>-1<{!x!}>width<{x}>integer<{x}>getset<{x}>300<{!x!}>height<{x}>integer<{x}>getset<{x}>200<{!x!}>x<{x}>integer<{x}>getset<{x}>0<{!x!}>y<{x}>integer<{x}>getset<{x}>0<{!x!}>visible<{x}>boolean<{x}>getset<{x}>0<{!x!}>duration<{x}>string<{x}>getset<{x}>0<{!x!}>position<{x}>string<{x}>getset<{x}>0<{!x!}>isInstalled<{x}>boolean<{x}>getset<{x}>0<{!x!}><{!x!!}>)"
    uR"(@RealMedia<{!!x!!}>id<{x}>integer<{x}>set<{x}>-1<{!x!}>width<{x}>integer<{x}>getset<{x}>300<{!x!}>height<{x}>integer<{x}>getset<{x}>200<{!x!}>x<{x}>integer<{x}>getset<{x}>0<{!x!}>y<{x}>integer<{x}>getset<{x}>0<{!x!}>visible<{x}>boolean<{x}>getset<{x}>0<{!x!}>duration<{x}>string<{x}>getset<{x}>0<{!x!}>position<{x}>string<{x}>getset<{x}>0<{!x!}>isInstalled<{x}>boolean<{x}>getset<{x}>0<{!x!}><{!x!!}>)"
    uR"(@Shockwave<{!!x!!}>id<{x}>integer<{x}>set<{x}>-1<{!x!}>width<{x}>integer<{x}>getset<{x}>300<{!x!}>height<{x}>integer<{x}>getset<{x}>200<{!x!}>x<{x}>integer<{x}>getset<{x}>0<{!x!}>y<{x}>integer<{x}>getset<{x}>0<{!x!}>visible<{x}>boolean<{x}>getset<{x}>0<{!x!}>bgcolor<{x}>string<{x}>getset<{x}>0<{!x!}>currentFrame<{x}>string<{x}>getset<{x}>0<{!x!}><{!x!!}>)"
    uR"(@PDF7<{!!x!!}>id<{x}>integer<{x}>set<{x}>-1<{!x!}>width<{x}>integer<{x}>getset<{x}>300<{!x!}>height<{x}>integer<{x}>getset<{x}>200<{!x!}>x<{x}>integer<{x}>getset<{x}>0<{!x!}>y<{x}>integer<{x}>getset<{x}>0<{!x!}>visible<{x}>boolean<{x}>getset<{x}>0<{!x!}>scrollbars<{x}>string<{x}>getset<{x}>0<{!x!}>toolbar<{x}>string<{x}>getset<{x}>0<{!x!}><{!x!!}>)"
    uR"(@PDF<{!!x!!}>id<{x}>integer<{x}>set<{x}>-1<{!x!}>width<{x}>integer<{x}>getset<{x}>300<{!x!}>height<{x}>integer<{x}>getset<{x}>200<{!x!}>x<{x}>integer<{x}>getset<{x}>0<{!x!}>y<{x}>integer<{x}>getset<{x}>0<{!x!}>visible<{x}>boolean<{x}>getset<{x}>0<{!x!}>scrollbars<{x}>string<{x}>getset<{x}>0<{!x!}>toolbar<{x}>string<{x}>getset<{x}>0<{!x!}><{!x!!}>)"
    uR"(Application<{!!x!!}>title<{x}>string<{x}>getset<{x}> <{!x!}>isMinimized<{x}>boolean<{x}>get<{x}> <{!x!}>path<{x}>string<{x}>ppsv<{x}>C:\Games\Kov\<{!x!}>pathUnicode<{x}>string<{x}>ppsv<{x}>C:\Games\Kov\<{!x!}>filename<{x}>string<{x}>ppsv<{x}>title.exe<{!x!}>filenameUnicode<{x}>string<{x}>ppsv<{x}>title.exe<{!x!!}>)"
    uR"(Application.Screensaver<{!!x!!}><{!x!!}>)"
    uR"(Application.Kiosk<{!!x!!}><{!x!!}>)"
    uR"(System<{!!x!!}>localTime<{x}>string<{x}>getset<{x}> <{!x!}>CPUSpeed<{x}>string<{x}>getset<{x}> <{!x!}>RAMSize<{x}>string<{x}>getset<{x}> <{!x!}>computerOwner<{x}>string<{x}>get<{x}> <{!x!}>computerCompany<{x}>string<{x}>get<{x}> <{!x!}>computerName<{x}>string<{x}>get<{x}> <{!x!}>isAdmin<{x}>boolean<{x}>get<{x}> <{!x!}>servicePack<{x}>string<{x}>get<{x}> <{!x!}>language<{x}>string<{x}>get<{x}> <{!x!}>winVerString<{x}>string<{x}>get<{x}> <{!x!}>winVerStringDetail<{x}>string<{x}>get<{x}> <{!x!}>CDDrive<{x}>string<{x}>get<{x}> <{!x!}>screenWidth<{x}>string<{x}>ppsv<{x}>1024<{!x!}>screenHeight<{x}>string<{x}>ppsv<{x}>768<{!x!}>isUsingEI<{x}>string<{x}>ppsv<{x}>true<{!x!}><{!x!!}>)"
    uR"(System.Paths<{!!x!!}>programs<{x}>string<{x}>ppsv<{x}>\<{!x!}>programFiles<{x}>string<{x}>ppsv<{x}>\<{!x!}>windows<{x}>string<{x}>ppsv<{x}>C:\Windows\<{!x!}>system<{x}>string<{x}>ppsv<{x}>\<{!x!}>temp<{x}>string<{x}>ppsv<{x}>C:\Temp\<{!x!}>desktop<{x}>string<{x}>ppsv<{x}>\<{!x!}>personal<{x}>string<{x}>ppsv<{x}>\<{!x!}>favorites<{x}>string<{x}>ppsv<{x}>\<{!x!}>startup<{x}>string<{x}>ppsv<{x}>\<{!x!}>recent<{x}>string<{x}>ppsv<{x}>\<{!x!}>fonts<{x}>string<{x}>ppsv<{x}>\<{!x!}>history<{x}>string<{x}>ppsv<{x}>\<{!x!}>cookies<{x}>string<{x}>ppsv<{x}>\<{!x!}>network<{x}>string<{x}>ppsv<{x}>\<{!x!}>startMenu<{x}>string<{x}>ppsv<{x}>\<{!x!}>appData<{x}>string<{x}>ppsv<{x}>\<{!x!}>commonAdminTools<{x}>string<{x}>ppsv<{x}>\<{!x!}>commonAppData<{x}>string<{x}>ppsv<{x}>C:\ProgramData\<{!x!}>commonPrograms<{x}>string<{x}>ppsv<{x}>\<{!x!}>commonStartMenu<{x}>string<{x}>ppsv<{x}>\<{!x!}>commonStartup<{x}>string<{x}>ppsv<{x}>\<{!x!}>allUsersAppData<{x}>string<{x}>ppsv<{x}>C:\ProgramData\<{!x!}>allUsersPrograms<{x}>string<{x}>ppsv<{x}>\<{!x!}>allUsersStartMenu<{x}>string<{x}>ppsv<{x}>\<{!x!}>allUsersStartup<{x}>string<{x}>ppsv<{x}>\<{!x!}><{!x!!}>)"
    uR"(Dialogs.BrowseFile<{!!x!!}>defaultDirectory<{x}>string<{x}>getset<{x}> <{!x!}>title<{x}>string<{x}>getset<{x}> <{!x!}>filterList<{x}>string<{x}>getset<{x}> <{!x!}>defaultExtension<{x}>string<{x}>getset<{x}> <{!x!}>buttonText<{x}>string<{x}>getset<{x}> <{!x!}>filterText<{x}>string<{x}>getset<{x}> <{!x!}>defaultFilename<{x}>string<{x}>getset<{x}> <{!x!}>allowMultiple<{x}>boolean<{x}>getset<{x}> <{!x!}><{!x!!}>)"
    uR"(Dialogs<{!x!!}>)"
    uR"(Dialogs.BrowseFileUnicode<{!!x!!}>defaultDirectory<{x}>string<{x}>getset<{x}> <{!x!}>title<{x}>string<{x}>getset<{x}> <{!x!}>filterList<{x}>string<{x}>getset<{x}> <{!x!}>defaultExtension<{x}>string<{x}>getset<{x}> <{!x!}>defaultFilename<{x}>string<{x}>getset<{x}> <{!x!}>allowMultiple<{x}>boolean<{x}>getset<{x}> <{!x!}><{!x!!}>)"
    uR"(Menu<{!!x!!}><{!x!!}>)"
    uR"(Menu.Tray<{!!x!!}>iconHint<{x}>string<{x}>set<{x}> <{!x!}>menuType<{x}>string<{x}>set<{x}> <{!x!}><{!x!!}>)"
    uR"(Menu.Main<{!!x!!}>menuType<{x}>string<{x}>set<{x}> <{!x!}><{!x!!}>)"
    uR"(Menu.Context<{!!x!!}>menuType<{x}>string<{x}>set<{x}> <{!x!}><{!x!!}>)"
    uR"(Database.MySQL<{!!x!!}><{!x!!}>)"
    uR"(Database<{!!x!!}><{!x!!}>)"
    uR"(Database.MSAccess<{!!x!!}><{!x!!}>)"
    uR"(Database.ADO<{!!x!!}><{!x!!}>)"
    uR"(Database.SQLite<{!!x!!}><{!x!!}>)"
    uR"(FileExplorer<{!!x!!}><{!x!!}>)"
    uR"(FileExplorer.ComboBox<{!!x!!}><{!x!!}>)"
    uR"(FileExplorer.ListView<{!!x!!}><{!x!!}>)"
    uR"(FileExplorer.TreeView<{!!x!!}><{!x!!}>)"
    uR"(Input.Mouse<{!!x!!}><{!x!!}>)"
    uR"(Input.Joystick<{!!x!!}><{!x!!}>)"
    uR"(Input.Tablet<{!!x!!}><{!x!!}>)"
    uR"(String<{!!x!!}><{!x!!}>)"
    uR"(@DLL<{!!x!!}><{!x!!}>)"
    uR"(Network<{!!x!!}>IPAddress<{x}>string<{x}>getset<{x}> <{!x!}>isPresent<{x}>string<{x}>ppsv<{x}>true<{!x!}><{!x!!}>)"
    uR"(Process<{!!x!!}><{!x!!}>)"
    uR"(@FTP<{!!x!!}>id<{x}>integer<{x}>set<{x}>-1<{!x!}>initialDir<{x}>string<{x}>getset<{x}> <{!x!}>currentDir<{x}>string<{x}>getset<{x}> <{!x!}>isConnected<{x}>boolean<{x}>getset<{x}> <{!x!}>account<{x}>string<{x}>getset<{x}> <{!x!}>async<{x}>boolean<{x}>getset<{x}> <{!x!}>error<{x}>string<{x}>getset<{x}> <{!x!}>success<{x}>boolean<{x}>getset<{x}> <{!x!}>loggerData<{x}>string<{x}>getset<{x}> <{!x!}>logger<{x}>string<{x}>set<{x}> <{!x!}>isBusy<{x}>boolean<{x}>getset<{x}> <{!x!}>lastReply<{x}>string<{x}>getset<{x}> <{!x!}>noop<{x}>string<{x}>getset<{x}> <{!x!}>passive<{x}>string<{x}>getset<{x}> <{!x!}>serverType<{x}>string<{x}>getset<{x}> <{!x!}>supportsResume<{x}>boolean<{x}>getset<{x}> <{!x!}>timeout<{x}>string<{x}>getset<{x}> <{!x!}>transferMode<{x}>string<{x}>getset<{x}> <{!x!}>transferTime<{x}>string<{x}>getset<{x}> <{!x!}>bytesTransferred<{x}>string<{x}>getset<{x}> <{!x!}><{!x!!}>)"
    uR"(@Forms<{!!x!!}>id<{x}>string<{x}>@set<{x}>0<{!x!}>type<{x}>string<{x}>@set<{x}>standard<{!x!}>title<{x}>string<{x}>@getset<{!x!}>titleUnicode<{x}>string<{x}>@set<{!x!}>alpha<{x}>number<{x}>getset<{!x!}>baseURL<{x}>string<{x}>getset<{!x!}>bgColor<{x}>string<{x}>getset<{!x!}>isCreated<{x}>boolean<{x}>get<{!x!}>windowState<{x}>string<{x}>getset<{!x!}>x<{x}>string<{x}>getset<{!x!}>y<{x}>string<{x}>getset<{!x!}>width<{x}>string<{x}>getset<{!x!}>height<{x}>string<{x}>getset<{!x!}>visible<{x}>boolean<{x}>getset<{!x!}>name<{x}>string<{x}>get<{!x!}>style<{x}>string<{x}>set<{x}>standard<{!x!}>showMaxBtn<{x}>boolean<{x}>set<{!x!}>showMinBtn<{x}>boolean<{x}>set<{!x!}>showSysBtn<{x}>boolean<{x}>set<{!x!}>leftMouseBtn<{x}>boolean<{x}>set<{!x!}><{!x!!}>)"
    uR"(COMPort<{!!x!!}>initialDTR<{x}>string<{x}>getset<{x}>-1<{!x!}>initialRTS<{x}>string<{x}>getset<{x}> <{!x!}>txBuffer<{x}>integer<{x}>set<{x}> <{!x!}>rxBuffer<{x}>integer<{x}>set<{x}> <{!x!}>ports<{x}>string<{x}>getset<{x}> <{!x!}><{!x!!}>)"
    uR"(Flash<{!x!!}>)"
    uR"(FileSystem<{!x!!}>)"
    uR"(Network.UDP.Socket<{!x!!}>)"
    uR"(Network.TCP.Socket<{!x!!}>)"
    uR"(System.DirectX<{!x!!}>)"
    uR"(Network.Mail<{!x!!}>)"
    uR"(Dialogs.BrowseFolder<{!!x!!}>defaultDirectory<{x}>string<{x}>getset<{x}> <{!x!}>title<{x}>string<{x}>getset<{x}> <{!x!}><{!x!!}>)"
    uR"(System.JScript<{!x!!}>)"
    uR"(System.VBScript<{!x!!}>)"
    uR"(Encryption<{!x!!}>)"
    uR"(Image<{!x!!}>)"
    uR"(Image.ScreenCapture<{!x!!}>)"
    uR"(Exception<{!x!!}>)"
    uR"(Exception.DebugWindow<{!x!!}>)"
    uR"(Network.UDP.TFTP<{!x!!}>)"
    uR"(Network.HTTPD<{!x!!}>)"
    uR"(System.Registry<{!x!!}>)"
    uR"(Network.TCP.ProxyHTTP<{!x!!}>)"
    uR"(Clipboard<{!x!!}>)"
    uR"(Input.Twain<{!x!!}>)"
    uR"(Application.Library<{!x!!}>)"
    uR"(Network.TCP.FileServer<{!x!!}>)"
    uR"(Application.Timer<{!x!!}>)"
    uR"(FileSystem.BinaryFile<{!x!!}>)"
    uR"(@HTTP<{!!x!!}>id<{x}>integer<{x}>set<{x}>-1<{!x!}><{!x!!}>)"
    uR"(Audio<{!!x!!}><{!x!!}>)";

// The first entry where two tables part, so that a failure names it instead of printing both.
std::u16string firstDifference(const std::u16string& actual, const std::u16string& expected) {
  const std::vector<ClassEntry> a = parseClassTable(actual), e = parseClassTable(expected);
  for (std::size_t i = 0; i < std::max(a.size(), e.size()); ++i) {
    if (i >= a.size()) return u"missing " + e[i].path;
    if (i >= e.size()) return u"extra " + a[i].path;
    if (!(a[i] == e[i])) return u"entry " + e[i].path;
  }
  return actual == expected ? u"" : u"separators";
}

std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

TEST(HandshakeClassTableTest, WritesTheWholeTableForASampleDesktop) {
  const std::u16string table = handshakeClassTable(sampleDesktop());
  EXPECT_EQ(narrow(firstDifference(table, kSampleTable)), "");
  EXPECT_EQ(table, kSampleTable);
  EXPECT_EQ(parseClassTable(table), handshakeClassEntries(sampleDesktop()));
}

TEST(HandshakeClassTableTest, ExtensionEntriesFollowTheFirstInNameOrder) {
  struct Row {
    const char* name;
    std::vector<std::u16string> modules;
    std::vector<std::u16string> extensionPaths;
  };
  const Row rows[] = {
      {"none", {u"kov.Clipboard", u"kov.Application"}, {}},
      {"sorted by name",
       {u"kov.Extensions.b", u"kov.Extensions.a", u"kov.Extensions.B"},
       {u"Extensions.B", u"Extensions.a", u"Extensions.b"}},
      {"bare prefix adds nothing", {u"kov.Extensions"}, {}},
      {"dotted rest kept whole", {u"kov.Extensions.Zip.Deflate"}, {u"Extensions.Zip.Deflate"}},
      {"prefix must lead", {u"my.kov.Extensions.Zip", u"Extensions.Zip"}, {}},
  };
  for (const Row& row : rows) {
    HandshakeDesktop desktop;
    desktop.runtimeModuleNames = row.modules;
    const std::vector<ClassEntry> entries = handshakeClassEntries(desktop);
    ASSERT_GE(entries.size(), 2 + row.extensionPaths.size()) << row.name;
    EXPECT_EQ(entries[0], ClassEntry{.path = u"Extensions"}) << row.name;
    for (std::size_t i = 0; i < row.extensionPaths.size(); ++i) {
      EXPECT_EQ(entries[1 + i], ClassEntry{.path = row.extensionPaths[i]}) << row.name;
    }
    EXPECT_EQ(entries[1 + row.extensionPaths.size()].path, u"GlobalVariables") << row.name;
    EXPECT_EQ(entries.size(), 68 + row.extensionPaths.size()) << row.name;
  }
}

// The default of a class's row; nullopt when the row is missing or has none.
std::optional<std::u16string> defaultOf(const std::vector<ClassEntry>& entries,
                                        std::u16string_view path, std::u16string_view name) {
  for (const ClassEntry& entry : entries) {
    if (entry.path != path) continue;
    for (const PropertyRow& row : entry.properties) {
      if (row.name == name) return row.defaultValue;
    }
  }
  return std::nullopt;
}

TEST(HandshakeClassTableTest, ComputesTheApplicationFolderAndFileName) {
  struct Row {
    std::u16string executable;
    std::u16string folder;
    std::u16string file;
  };
  const Row rows[] = {
      {uR"(C:\Games\Kov\title.exe)", uR"(C:\Games\Kov\)", u"title.exe"},
      {uR"(C:\title.exe)", uR"(C:\)", u"title.exe"},
      {uR"(C:\\Games\\title.exe)", uR"(C:\Games\)", u"title.exe"},
      {uR"(D:\Kov\)", uR"(D:\Kov\)", u""},
      {u"title.exe", uR"(\)", u"title.exe"},
  };
  for (const Row& row : rows) {
    HandshakeDesktop desktop;
    desktop.executablePath = row.executable;
    const std::vector<ClassEntry> entries = handshakeClassEntries(desktop);
    const std::string name = narrow(row.executable);
    for (auto [field, value] : {std::pair{u"path", row.folder}, {u"pathUnicode", row.folder},
                                {u"filename", row.file}, {u"filenameUnicode", row.file}}) {
      EXPECT_EQ(defaultOf(entries, u"Application", field), value) << name << " " << narrow(field);
    }
  }
}

// A distinct folder per shell folder id.
std::u16string folderFor(int id) { return u"F" + formatInteger(id); }

TEST(HandshakeClassTableTest, ScreenSizeAndShellFoldersComeFromTheDesktop) {
  HandshakeDesktop desktop;
  desktop.screenWidth = 3840;
  desktop.screenHeight = -1;
  desktop.tempFolder = uR"(Z:\tmp\)";
  for (const SystemPathFolder& folder : systemPathFolders()) {
    if (folder.shellFolderId != kTempFolderId) {
      desktop.shellFolders[folder.shellFolderId] = folderFor(folder.shellFolderId);
    }
  }
  const std::vector<ClassEntry> entries = handshakeClassEntries(desktop);
  EXPECT_EQ(defaultOf(entries, u"System", u"screenWidth"), u"3840");
  EXPECT_EQ(defaultOf(entries, u"System", u"screenHeight"), u"-1");

  struct Row {
    const char16_t* name;
    int id;
  };
  const Row paths[] = {{u"programs", 0x02}, {u"windows", 0x24},  {u"system", 0x25},
                       {u"desktop", 0x00},  {u"startMenu", 0x0B}, {u"allUsersStartup", 0x18}};
  for (const Row& row : paths) {
    EXPECT_EQ(defaultOf(entries, u"System.Paths", row.name), folderFor(row.id) + u"\\")
        << narrow(row.name);
  }
  EXPECT_EQ(defaultOf(entries, u"System.Paths", u"temp"), uR"(Z:\tmp\)");
}

}  // namespace
}  // namespace kov::bridge
