#include "bridge/handshake_class_table.h"

#include <algorithm>
#include <array>
#include <optional>

#include "bridge/integer_text.h"
#include "bridge/text_ops.h"

namespace kov::bridge {
namespace {

constexpr std::u16string_view kExtensionModulePrefix = u"kov.Extensions";

constexpr std::array kSystemPathFolders = {
    SystemPathFolder{u"programs", 0x02},          SystemPathFolder{u"programFiles", 0x26},
    SystemPathFolder{u"windows", 0x24},           SystemPathFolder{u"system", 0x25},
    SystemPathFolder{u"temp", kTempFolderId},     SystemPathFolder{u"desktop", 0x00},
    SystemPathFolder{u"personal", 0x05},          SystemPathFolder{u"favorites", 0x06},
    SystemPathFolder{u"startup", 0x07},           SystemPathFolder{u"recent", 0x08},
    SystemPathFolder{u"fonts", 0x14},             SystemPathFolder{u"history", 0x22},
    SystemPathFolder{u"cookies", 0x21},           SystemPathFolder{u"network", 0x13},
    SystemPathFolder{u"startMenu", 0x0B},         SystemPathFolder{u"appData", 0x1A},
    SystemPathFolder{u"commonAdminTools", 0x2F},  SystemPathFolder{u"commonAppData", 0x23},
    SystemPathFolder{u"commonPrograms", 0x17},    SystemPathFolder{u"commonStartMenu", 0x16},
    SystemPathFolder{u"commonStartup", 0x18},     SystemPathFolder{u"allUsersAppData", 0x23},
    SystemPathFolder{u"allUsersPrograms", 0x17},  SystemPathFolder{u"allUsersStartMenu", 0x16},
    SystemPathFolder{u"allUsersStartup", 0x18},
};

PropertyRow row(std::u16string name, std::u16string type, std::u16string access,
                std::optional<std::u16string> value = std::nullopt) {
  return {std::move(name), std::move(type), std::move(access), std::move(value)};
}

// Rows of one type, access and default for each name.
void addRows(std::vector<PropertyRow>& rows, std::initializer_list<const char16_t*> names,
             const char16_t* type, const char16_t* access,
             std::optional<std::u16string> value = std::nullopt) {
  for (const char16_t* name : names) rows.push_back(row(name, type, access, value));
}

ClassEntry bare(std::u16string path) {
  return {.path = std::move(path), .hasPropertySection = false};
}

ClassEntry empty(std::u16string path) { return {.path = std::move(path)}; }

ClassEntry withRows(std::u16string path, std::vector<PropertyRow> rows) {
  return {.path = std::move(path), .properties = std::move(rows)};
}

// The rows the embedded-control classes start with: id, then size, position and visibility.
std::vector<PropertyRow> controlRows(const char16_t* visibleDefault) {
  return {row(u"id", u"integer", u"set", u"-1"),      row(u"width", u"integer", u"getset", u"300"),
          row(u"height", u"integer", u"getset", u"200"), row(u"x", u"integer", u"getset", u"0"),
          row(u"y", u"integer", u"getset", u"0"),
          row(u"visible", u"boolean", u"getset", visibleDefault)};
}

ClassEntry applicationEntry(const HandshakeDesktop& desktop) {
  const std::u16string& exe = desktop.executablePath;
  const std::size_t lastSlash = exe.rfind(u'\\');
  std::u16string folder = lastSlash == std::u16string::npos ? u"" : exe.substr(0, lastSlash);
  folder = replaceAll(folder + u"\\", u"\\\\", u"\\");
  const std::u16string file = lastSlash == std::u16string::npos ? exe : exe.substr(lastSlash + 1);
  ClassEntry entry = withRows(u"Application", {row(u"title", u"string", u"getset", u" "),
                                               row(u"isMinimized", u"boolean", u"get", u" "),
                                               row(u"path", u"string", u"ppsv", folder),
                                               row(u"pathUnicode", u"string", u"ppsv", folder),
                                               row(u"filename", u"string", u"ppsv", file),
                                               row(u"filenameUnicode", u"string", u"ppsv", file)});
  entry.closeLastRow = false;
  return entry;
}

ClassEntry systemEntry(const HandshakeDesktop& desktop) {
  std::vector<PropertyRow> rows;
  addRows(rows, {u"localTime", u"CPUSpeed", u"RAMSize"}, u"string", u"getset", u" ");
  addRows(rows, {u"computerOwner", u"computerCompany", u"computerName"}, u"string", u"get", u" ");
  addRows(rows, {u"isAdmin"}, u"boolean", u"get", u" ");
  addRows(rows, {u"servicePack", u"language", u"winVerString", u"winVerStringDetail", u"CDDrive"},
          u"string", u"get", u" ");
  rows.push_back(row(u"screenWidth", u"string", u"ppsv", formatInteger(desktop.screenWidth)));
  rows.push_back(row(u"screenHeight", u"string", u"ppsv", formatInteger(desktop.screenHeight)));
  rows.push_back(row(u"isUsingEI", u"string", u"ppsv", u"true"));
  return withRows(u"System", std::move(rows));
}

ClassEntry systemPathsEntry(const HandshakeDesktop& desktop) {
  std::vector<PropertyRow> rows;
  for (const SystemPathFolder& folder : kSystemPathFolders) {
    std::u16string value;
    if (folder.shellFolderId == kTempFolderId) {
      value = desktop.tempFolder;
    } else {
      auto found = desktop.shellFolders.find(folder.shellFolderId);
      if (found != desktop.shellFolders.end()) value = found->second;
      value += u'\\';
    }
    rows.push_back(row(std::u16string(folder.name), u"string", u"ppsv", std::move(value)));
  }
  return withRows(u"System.Paths", std::move(rows));
}

ClassEntry formsEntry() {
  std::vector<PropertyRow> rows = {
      row(u"id", u"string", u"@set", u"0"), row(u"type", u"string", u"@set", u"standard"),
      row(u"title", u"string", u"@getset"), row(u"titleUnicode", u"string", u"@set"),
      row(u"alpha", u"number", u"getset")};
  addRows(rows, {u"baseURL", u"bgColor"}, u"string", u"getset");
  addRows(rows, {u"isCreated"}, u"boolean", u"get");
  addRows(rows, {u"windowState", u"x", u"y", u"width", u"height"}, u"string", u"getset");
  addRows(rows, {u"visible"}, u"boolean", u"getset");
  addRows(rows, {u"name"}, u"string", u"get");
  rows.push_back(row(u"style", u"string", u"set", u"standard"));
  addRows(rows, {u"showMaxBtn", u"showMinBtn", u"showSysBtn", u"leftMouseBtn"}, u"boolean", u"set");
  return withRows(u"@Forms", std::move(rows));
}

ClassEntry ftpEntry() {
  std::vector<PropertyRow> rows = {row(u"id", u"integer", u"set", u"-1")};
  addRows(rows, {u"initialDir", u"currentDir"}, u"string", u"getset", u" ");
  addRows(rows, {u"isConnected"}, u"boolean", u"getset", u" ");
  addRows(rows, {u"account"}, u"string", u"getset", u" ");
  addRows(rows, {u"async"}, u"boolean", u"getset", u" ");
  addRows(rows, {u"error"}, u"string", u"getset", u" ");
  addRows(rows, {u"success"}, u"boolean", u"getset", u" ");
  addRows(rows, {u"loggerData"}, u"string", u"getset", u" ");
  addRows(rows, {u"logger"}, u"string", u"set", u" ");
  addRows(rows, {u"isBusy"}, u"boolean", u"getset", u" ");
  addRows(rows, {u"lastReply", u"noop", u"passive", u"serverType"}, u"string", u"getset", u" ");
  addRows(rows, {u"supportsResume"}, u"boolean", u"getset", u" ");
  addRows(rows, {u"timeout", u"transferMode", u"transferTime", u"bytesTransferred"}, u"string",
          u"getset", u" ");
  return withRows(u"@FTP", std::move(rows));
}

std::vector<PropertyRow> browseFileRows(std::initializer_list<const char16_t*> names) {
  std::vector<PropertyRow> rows;
  addRows(rows, names, u"string", u"getset", u" ");
  addRows(rows, {u"allowMultiple"}, u"boolean", u"getset", u" ");
  return rows;
}

std::vector<PropertyRow> zeroStrings(std::initializer_list<const char16_t*> names) {
  std::vector<PropertyRow> rows;
  addRows(rows, names, u"string", u"getset", u"0");
  return rows;
}

void appendFixedEntries(std::vector<ClassEntry>& entries, const HandshakeDesktop& desktop) {
  auto controlsWith = [](const char16_t* path, const char16_t* visibleDefault,
                         std::vector<PropertyRow> more) {
    std::vector<PropertyRow> rows = controlRows(visibleDefault);
    rows.insert(rows.end(), more.begin(), more.end());
    return withRows(path, std::move(rows));
  };
  // The browser's url comes before its visibility.
  std::vector<PropertyRow> browser = controlRows(u"true");
  browser.insert(browser.end() - 1, row(u"url", u"string", u"getset", u"0"));
  addRows(browser, {u"source"}, u"string", u"getset", u"0");
  addRows(browser, {u"title"}, u"string", u"get", u"0");
  addRows(browser, {u"isBusy"}, u"boolean", u"get", u"false");
  addRows(browser, {u"favorites"}, u"array", u"get", u"[]");
  addRows(browser, {u"userAgent"}, u"string", u"set", u"0");
  std::vector<PropertyRow> mediaPlayer6 =
      zeroStrings({u"duration", u"position", u"balance", u"volume"});
  addRows(mediaPlayer6, {u"isInstalled"}, u"boolean", u"getset", u"true");
  addRows(mediaPlayer6, {u"canSeek", u"canScan"}, u"boolean", u"getset", u"false");
  std::vector<PropertyRow> mediaPlayer =
      zeroStrings({u"duration", u"position", u"currentMarker", u"volume", u"balance",
                   u"markerCount", u"source", u"mediaName", u"mediaWidth", u"mediaHeight"});
  addRows(mediaPlayer, {u"isInstalled"}, u"boolean", u"getset", u"0");
  addRows(mediaPlayer, {u"canSeek", u"canScan"}, u"boolean", u"getset", u"false");
  std::vector<PropertyRow> timed = zeroStrings({u"duration", u"position"});
  addRows(timed, {u"isInstalled"}, u"boolean", u"getset", u"0");

  const std::vector<ClassEntry> fixed = {
      withRows(u"GlobalVariables", {row(u"", u"string", u"ppsv", u"")}),
      withRows(u"@Browser", std::move(browser)),
      controlsWith(u"@ActiveX", u"true", {}),
      controlsWith(u"@MediaPlayer6", u"true", mediaPlayer6),
      controlsWith(u"@MediaPlayer", u"0", mediaPlayer),
      controlsWith(u"@QuickTime", u"0", timed),
      controlsWith(u"@RealMedia", u"0", timed),
      controlsWith(u"@Shockwave", u"0", zeroStrings({u"bgcolor", u"currentFrame"})),
      controlsWith(u"@PDF7", u"0", zeroStrings({u"scrollbars", u"toolbar"})),
      controlsWith(u"@PDF", u"0", zeroStrings({u"scrollbars", u"toolbar"})),
      applicationEntry(desktop),
      empty(u"Application.Screensaver"),
      empty(u"Application.Kiosk"),
      systemEntry(desktop),
      systemPathsEntry(desktop),
      withRows(u"Dialogs.BrowseFile",
               browseFileRows({u"defaultDirectory", u"title", u"filterList", u"defaultExtension",
                               u"buttonText", u"filterText", u"defaultFilename"})),
      bare(u"Dialogs"),
      withRows(u"Dialogs.BrowseFileUnicode",
               browseFileRows({u"defaultDirectory", u"title", u"filterList", u"defaultExtension",
                               u"defaultFilename"})),
      empty(u"Menu"),
      withRows(u"Menu.Tray", {row(u"iconHint", u"string", u"set", u" "),
                              row(u"menuType", u"string", u"set", u" ")}),
      withRows(u"Menu.Main", {row(u"menuType", u"string", u"set", u" ")}),
      withRows(u"Menu.Context", {row(u"menuType", u"string", u"set", u" ")}),
      empty(u"Database.MySQL"),
      empty(u"Database"),
      empty(u"Database.MSAccess"),
      empty(u"Database.ADO"),
      empty(u"Database.SQLite"),
      empty(u"FileExplorer"),
      empty(u"FileExplorer.ComboBox"),
      empty(u"FileExplorer.ListView"),
      empty(u"FileExplorer.TreeView"),
      empty(u"Input.Mouse"),
      empty(u"Input.Joystick"),
      empty(u"Input.Tablet"),
      empty(u"String"),
      empty(u"@DLL"),
      withRows(u"Network", {row(u"IPAddress", u"string", u"getset", u" "),
                            row(u"isPresent", u"string", u"ppsv", u"true")}),
      empty(u"Process"),
      ftpEntry(),
      formsEntry(),
      withRows(u"COMPort", {row(u"initialDTR", u"string", u"getset", u"-1"),
                            row(u"initialRTS", u"string", u"getset", u" "),
                            row(u"txBuffer", u"integer", u"set", u" "),
                            row(u"rxBuffer", u"integer", u"set", u" "),
                            row(u"ports", u"string", u"getset", u" ")}),
      bare(u"Flash"),
      bare(u"FileSystem"),
      bare(u"Network.UDP.Socket"),
      bare(u"Network.TCP.Socket"),
      bare(u"System.DirectX"),
      bare(u"Network.Mail"),
      withRows(u"Dialogs.BrowseFolder", {row(u"defaultDirectory", u"string", u"getset", u" "),
                                         row(u"title", u"string", u"getset", u" ")}),
      bare(u"System.JScript"),
      bare(u"System.VBScript"),
      bare(u"Encryption"),
      bare(u"Image"),
      bare(u"Image.ScreenCapture"),
      bare(u"Exception"),
      bare(u"Exception.DebugWindow"),
      bare(u"Network.UDP.TFTP"),
      bare(u"Network.HTTPD"),
      bare(u"System.Registry"),
      bare(u"Network.TCP.ProxyHTTP"),
      bare(u"Clipboard"),
      bare(u"Input.Twain"),
      bare(u"Application.Library"),
      bare(u"Network.TCP.FileServer"),
      bare(u"Application.Timer"),
      bare(u"FileSystem.BinaryFile"),
      withRows(u"@HTTP", {row(u"id", u"integer", u"set", u"-1")}),
      empty(u"Audio"),
  };
  entries.insert(entries.end(), fixed.begin(), fixed.end());
}

}  // namespace

std::span<const SystemPathFolder> systemPathFolders() { return kSystemPathFolders; }

std::vector<ClassEntry> handshakeClassEntries(const HandshakeDesktop& desktop) {
  std::vector<ClassEntry> entries = {empty(u"Extensions")};
  std::vector<std::u16string> names = desktop.runtimeModuleNames;
  std::sort(names.begin(), names.end());
  for (const std::u16string& name : names) {
    if (!name.starts_with(kExtensionModulePrefix) || name == kExtensionModulePrefix) continue;
    entries.push_back(empty(u"Extensions." + name.substr(kExtensionModulePrefix.size() + 1)));
  }
  appendFixedEntries(entries, desktop);
  return entries;
}

std::u16string handshakeClassTable(const HandshakeDesktop& desktop) {
  return formatClassTable(handshakeClassEntries(desktop));
}

}  // namespace kov::bridge
