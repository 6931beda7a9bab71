// The process's current directory as Win32 reports it, without a trailing separator unless it
// is a drive root; empty when it cannot be read.
#pragma once
#include <windows.h>

#include <string>

namespace kov::win {

inline std::wstring currentDirectory() {
  const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return {};
  std::wstring path(needed, L'\0');
  const DWORD length = ::GetCurrentDirectoryW(needed, path.data());
  path.resize(length < needed ? length : 0);
  return path;
}

}  // namespace kov::win
