// The start-up password prompt: dialog 150 of the executable, shown modally once per run.
#pragma once
#include <windows.h>

#include <string>

namespace kov::app {

struct PasswordPromptResult {
  INT_PTR endCode = 0;  // IDOK, IDCANCEL, or -1/0 when the dialog could not be shown
  std::wstring typed;   // at most 259 characters
};

PasswordPromptResult runPasswordPrompt(HINSTANCE instance, const std::wstring& title);

// The whole start-up check: prompt, compare exactly, and on a wrong password tell the user
// "Password is incorrect!". True only when the typed text equals the stored password.
bool checkStartupPassword(HINSTANCE instance, const std::wstring& title, const std::wstring& password);

}  // namespace kov::app
