#include "app/working_directory.h"

#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <cwchar>

#include "package/file_io.h"
#include "win/scoped_handle.h"

namespace kov::app {

std::wstring workingDirectoryName(std::uint32_t timeMs, std::uint32_t processId, std::uint32_t threadId) {
  const std::uint32_t v = ((timeMs ^ processId) & 0xFFFF0000u) | ((threadId ^ processId) & 0x0000FFFFu);
  wchar_t name[32];
  std::swprintf(name, 32, L"wrd%x.~lk", static_cast<unsigned>(v));
  return name;
}

bool createWorkingDirectory(std::wstring& path) {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathW(MAX_PATH, temp);
  if (length == 0 || length > MAX_PATH) return false;
  std::wstring candidate(temp, length);
  if (candidate.back() != L'\\') candidate.push_back(L'\\');
  candidate += workingDirectoryName(::timeGetTime(), ::GetCurrentProcessId(), ::GetCurrentThreadId());
  if (!::CreateDirectoryW(candidate.c_str(), nullptr)) return false;
  path = std::move(candidate);
  return true;
}

bool writeRuntimeModuleFiles(const Project& project, const std::wstring& directory,
                             std::vector<std::wstring>& names) {
  std::wstring prefix = directory;
  if (prefix.empty() || prefix.back() != L'\\') prefix.push_back(L'\\');
  for (std::size_t i = 0; i < project.runtimeModuleFiles.size(); ++i) {
    Bytes plain;
    if (!project.runtimeModuleFiles[i].plainCopy(plain)) return false;
    const std::wstring name = std::to_wstring(i) + L".kvx";
    if (!writeWholeFile(std::filesystem::path(prefix + name), plain)) return false;
    names.push_back(name);
  }
  return true;
}

void removeWorkingDirectory(std::wstring& path) {
  if (path.empty()) return;
  WIN32_FIND_DATAW entry;
  win::ScopedFind find(::FindFirstFileW((path + L"\\*.*").c_str(), &entry));
  if (find) {
    do {
      if (std::wcscmp(entry.cFileName, L".") == 0 || std::wcscmp(entry.cFileName, L"..") == 0) continue;
      ::DeleteFileW((path + L"\\" + entry.cFileName).c_str());
    } while (::FindNextFileW(find.get(), &entry));
  }
  find.reset();

  // The shell wants a list of names ending with two zero characters.
  std::wstring list = path;
  list.push_back(L'\0');
  list.push_back(L'\0');
  SHFILEOPSTRUCTW operation = {};
  operation.wFunc = FO_DELETE;
  operation.pFrom = list.c_str();
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  ::SHFileOperationW(&operation);
  path.clear();
}

}  // namespace kov::app
