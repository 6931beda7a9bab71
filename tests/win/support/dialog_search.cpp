#include "dialog_search.h"

namespace kov::test {
namespace {

bool hasText(HWND window, const wchar_t* text) {
  wchar_t buffer[512] = {};
  ::GetWindowTextW(window, buffer, 512);
  return std::wstring(buffer) == text;
}

struct Search {
  const DialogQuery* query;
  HWND found;
};

BOOL CALLBACK matchChild(HWND child, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  if (!hasText(child, search->query->childText)) return TRUE;
  search->found = child;
  return FALSE;
}

BOOL CALLBACK matchDialog(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  const DialogQuery& query = *search->query;
  if (query.processId != 0) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process != query.processId) return TRUE;
  }
  wchar_t className[16] = {};
  ::GetClassNameW(window, className, 16);
  if (std::wstring(className) != L"#32770") return TRUE;
  if (query.caption != nullptr && !hasText(window, query.caption)) return TRUE;
  if (query.childText != nullptr) {
    Search child{&query, nullptr};
    ::EnumChildWindows(window, matchChild, reinterpret_cast<LPARAM>(&child));
    if (child.found == nullptr) return TRUE;
  }
  search->found = window;
  return FALSE;
}

}  // namespace

HWND findDialog(const DialogQuery& query) {
  Search search{&query, nullptr};
  ::EnumWindows(matchDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace kov::test
