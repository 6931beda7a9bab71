#include "bridge/handshake_desktop.h"

#include <windows.h>
#include <shlobj.h>

#include <string>

#include "win/wide_text.h"

namespace kov::bridge {
namespace {

std::u16string executablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
  return win::fromWide(path);
}

std::u16string tempFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
  if (length == 0 || length > MAX_PATH) return {};
  return win::fromWide(std::wstring(buffer, length));
}

}  // namespace

HandshakeDesktop gatherHandshakeDesktop(const ModuleRegistry& modules) {
  HandshakeDesktop desktop;
  desktop.executablePath = executablePath();
  desktop.screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
  desktop.screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
  desktop.tempFolder = tempFolder();
  for (const SystemPathFolder& folder : systemPathFolders()) {
    if (folder.shellFolderId == kTempFolderId) continue;
    wchar_t path[MAX_PATH] = {};
    if (SUCCEEDED(::SHGetFolderPathW(nullptr, folder.shellFolderId, nullptr, SHGFP_TYPE_CURRENT, path)))
      desktop.shellFolders[folder.shellFolderId] = win::fromWide(path);
  }
  desktop.runtimeModuleNames = modules.moduleNames();
  return desktop;
}

}  // namespace kov::bridge
