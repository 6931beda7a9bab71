// showMessage: every message box of the bridge and the built-in modules.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

namespace kov::bridge {

// Flags: the low byte selects the icon, the second byte the buttons; higher bits are ignored.
namespace message_icon {
inline constexpr std::uint32_t kQuestion = 0x1;
inline constexpr std::uint32_t kError = 0x2;
inline constexpr std::uint32_t kInformation = 0x4;
inline constexpr std::uint32_t kExclamation = 0x8;
}  // namespace message_icon

namespace message_buttons {
inline constexpr std::uint32_t kOk = 0x100;
inline constexpr std::uint32_t kOkCancel = 0x200;
inline constexpr std::uint32_t kRetryCancel = 0x400;
inline constexpr std::uint32_t kYesNo = 0x800;
inline constexpr std::uint32_t kYesNoCancel = 0x1000;
// OK and Cancel relabelled "&Abort" and "&Ignore".
inline constexpr std::uint32_t kAbortIgnore = 0x2000;
}  // namespace message_buttons

// Results: one bit per button.
namespace message_result {
inline constexpr int kAbort = 1;
inline constexpr int kCancel = 2;
inline constexpr int kIgnore = 4;
inline constexpr int kNo = 8;
inline constexpr int kOk = 16;
inline constexpr int kRetry = 32;
inline constexpr int kYes = 64;
inline constexpr int kOther = 128;
}  // namespace message_result

// The MessageBoxW style for the flags; unknown icon codes give no icon, unknown button codes OK.
UINT messageBoxStyle(std::uint32_t flags);

// The result code for what MessageBoxW returned (IDOK, IDCANCEL, ...; 0 when it failed).
int messageResult(std::uint32_t flags, int platformResult);

// Modal box owned by `owner` (the desktop window when null); returns the result code. With the
// Abort/Ignore buttons a CBT hook of the calling thread relabels the box and is removed before
// this returns.
int showMessage(const std::wstring& text, const std::wstring& caption, std::uint32_t flags,
                HWND owner = nullptr);

}  // namespace kov::bridge
