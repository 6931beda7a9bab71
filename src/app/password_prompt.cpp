#include "app/password_prompt.h"

#include "resource_ids.h"

namespace kov::app {
namespace {

// The typed text is read into a buffer of 260 characters including the terminating zero.
constexpr int kTypedCapacity = 260;

struct PromptState {
  const std::wstring* title;
  std::wstring typed;
};

INT_PTR CALLBACK passwordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* state = reinterpret_cast<PromptState*>(lParam);
      ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      ::SetWindowTextW(dialog, state->title->c_str());
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id != IDOK && id != IDCANCEL) return FALSE;
      auto* state = reinterpret_cast<PromptState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
      wchar_t buffer[kTypedCapacity] = {};
      ::GetDlgItemTextW(dialog, KOV_IDC_PASSWORD_EDIT, buffer, kTypedCapacity);
      if (state) state->typed = buffer;
      ::SecureZeroMemory(buffer, sizeof buffer);
      ::EndDialog(dialog, id);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

PasswordPromptResult runPasswordPrompt(HINSTANCE instance, const std::wstring& title) {
  PromptState state{&title, {}};
  PasswordPromptResult result;
  result.endCode = ::DialogBoxParamW(instance, MAKEINTRESOURCEW(KOV_IDD_PASSWORD), ::GetDesktopWindow(),
                                     passwordDialogProc, reinterpret_cast<LPARAM>(&state));
  result.typed = std::move(state.typed);
  return result;
}

bool checkStartupPassword(HINSTANCE instance, const std::wstring& title, const std::wstring& password) {
  PasswordPromptResult prompt = runPasswordPrompt(instance, title);
  if (prompt.endCode != IDOK) return false;
  if (prompt.typed == password) return true;
  ::MessageBoxW(::GetDesktopWindow(), L"Password is incorrect!", title.c_str(), MB_OK);
  return false;
}

}  // namespace kov::app
