// The class table "kov.initialise" replies with: the fixed API classes in their order, one entry
// per extension module, and the values computed from the running desktop.
#pragma once
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/class_table.h"

namespace kov::bridge {

// A row of System.Paths and the Windows shell folder id (CSIDL) its value comes from;
// kTempFolderId marks the user's temporary-files folder, which is not a shell folder.
struct SystemPathFolder {
  std::u16string_view name;
  int shellFolderId;
};
inline constexpr int kTempFolderId = -1;

// The System.Paths rows in table order.
std::span<const SystemPathFolder> systemPathFolders();

// What the desktop tells the class table; gathered by Win32 code on every request.
struct HandshakeDesktop {
  // Full path of the running executable, folders separated by "\". Application.path is the text
  // up to its last "\" with one "\" appended (doubled backslashes reduced to one);
  // Application.filename the text after it. Without any "\" the path is "\" and the file name
  // the whole text.
  std::u16string executablePath;
  // Primary screen size in pixels: System.screenWidth and screenHeight.
  int screenWidth = 0;
  int screenHeight = 0;
  // The user's temporary-files folder as the system gives it, already ending in "\".
  std::u16string tempFolder;
  // Shell folder paths by id (those of systemPathFolders()), without a trailing "\". A missing
  // id is a folder that could not be resolved: its row holds just "\".
  std::map<int, std::u16string> shellFolders;
  // Names of the registered runtime modules; those starting with "kov.Extensions" add entries.
  std::vector<std::u16string> runtimeModuleNames;
};

// The table's entries in order: "Extensions", one "Extensions." + name entry per extension
// module in name order (a module named exactly "kov.Extensions" adds none), then the fixed
// entries with the desktop's values.
std::vector<ClassEntry> handshakeClassEntries(const HandshakeDesktop& desktop);

// formatClassTable of handshakeClassEntries: the reply before the result encoding.
std::u16string handshakeClassTable(const HandshakeDesktop& desktop);

}  // namespace kov::bridge
