#include "bridge/message_box.h"

#include <utility>

#include "win/scoped_handle.h"

namespace kov::bridge {
namespace {

constexpr std::uint32_t kIconMask = 0xFF;
constexpr std::uint32_t kButtonMask = 0xFF00;

// The relabelling hook of this thread, for CallNextHookEx.
thread_local HHOOK t_relabelHook = nullptr;

bool isDialogBox(HWND window) {
  wchar_t className[16] = {};
  return ::GetClassNameW(window, className, 16) > 0 && ::lstrcmpW(className, L"#32770") == 0;
}

LRESULT CALLBACK relabelButtons(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    HWND box = reinterpret_cast<HWND>(wParam);
    if (isDialogBox(box)) {
      if (HWND ok = ::GetDlgItem(box, IDOK)) ::SetWindowTextW(ok, L"&Abort");
      if (HWND cancel = ::GetDlgItem(box, IDCANCEL)) ::SetWindowTextW(cancel, L"&Ignore");
    }
    return 0;
  }
  return ::CallNextHookEx(t_relabelHook, code, wParam, lParam);
}

// Installs the relabelling hook on the calling thread for the lifetime of the object.
class RelabelHook {
 public:
  RelabelHook()
      : hook_(::SetWindowsHookExW(WH_CBT, relabelButtons, nullptr, ::GetCurrentThreadId())),
        previous_(std::exchange(t_relabelHook, hook_.get())) {}
  ~RelabelHook() { t_relabelHook = previous_; }
  RelabelHook(const RelabelHook&) = delete;
  RelabelHook& operator=(const RelabelHook&) = delete;

 private:
  win::ScopedHook hook_;
  HHOOK previous_;
};

}  // namespace

UINT messageBoxStyle(std::uint32_t flags) {
  UINT style = 0;
  switch (flags & kIconMask) {
    case message_icon::kQuestion: style |= MB_ICONQUESTION; break;
    case message_icon::kError: style |= MB_ICONHAND; break;
    case message_icon::kInformation: style |= MB_ICONASTERISK; break;
    case message_icon::kExclamation: style |= MB_ICONEXCLAMATION; break;
    default: break;
  }
  switch (flags & kButtonMask) {
    case message_buttons::kOkCancel:
    case message_buttons::kAbortIgnore: style |= MB_OKCANCEL; break;
    case message_buttons::kRetryCancel: style |= MB_RETRYCANCEL; break;
    case message_buttons::kYesNo: style |= MB_YESNO; break;
    case message_buttons::kYesNoCancel: style |= MB_YESNOCANCEL; break;
    default: style |= MB_OK; break;
  }
  return style;
}

int messageResult(std::uint32_t flags, int platformResult) {
  if ((flags & kButtonMask) == message_buttons::kAbortIgnore) {
    switch (platformResult) {
      case IDOK: return message_result::kAbort;
      case IDCANCEL: return message_result::kIgnore;
      default: return message_result::kOther;
    }
  }
  switch (platformResult) {
    case IDOK: return message_result::kOk;
    case IDCANCEL: return message_result::kCancel;
    case IDABORT: return message_result::kAbort;
    case IDRETRY: return message_result::kRetry;
    case IDIGNORE: return message_result::kIgnore;
    case IDYES: return message_result::kYes;
    case IDNO: return message_result::kNo;
    default: return message_result::kOther;
  }
}

int showMessage(const std::wstring& text, const std::wstring& caption, std::uint32_t flags,
                HWND owner) {
  if (owner == nullptr) owner = ::GetDesktopWindow();
  const UINT style = messageBoxStyle(flags);
  int platformResult = 0;
  if ((flags & kButtonMask) == message_buttons::kAbortIgnore) {
    RelabelHook hook;
    platformResult = ::MessageBoxW(owner, text.c_str(), caption.c_str(), style);
  } else {
    platformResult = ::MessageBoxW(owner, text.c_str(), caption.c_str(), style);
  }
  return messageResult(flags, platformResult);
}

}  // namespace kov::bridge
