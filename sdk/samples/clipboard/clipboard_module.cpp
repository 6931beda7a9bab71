// Sample runtime module "kov.Clipboard": reads and writes the text on the Windows clipboard.
//
//   kov.Clipboard.getText()      the clipboard's text as a quoted string ("" when none)
//   kov.Clipboard.setText(text)  replaces the clipboard's content; true or false
//   kov.Clipboard.clear()        empties the clipboard; true or false
//   kov.Clipboard.hasText()      true when the clipboard holds text
#include <windows.h>

#include <cstring>

#include "kvx_module_base.h"

namespace {

// OpenClipboard fails while another program has the clipboard open: retry for a short while.
constexpr int kOpenAttempts = 20;
constexpr DWORD kOpenRetryMs = 10;

// The clipboard, open for this object's lifetime.
class OpenedClipboard {
 public:
  explicit OpenedClipboard(HWND owner) {
    for (int attempt = 0; attempt < kOpenAttempts && !open_; ++attempt) {
      open_ = ::OpenClipboard(owner) != FALSE;
      if (!open_) ::Sleep(kOpenRetryMs);
    }
  }
  ~OpenedClipboard() {
    if (open_) ::CloseClipboard();
  }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  explicit operator bool() const { return open_; }

 private:
  bool open_ = false;
};

// Movable global memory, freed unless handed to the clipboard.
class GlobalBlock {
 public:
  explicit GlobalBlock(SIZE_T bytes) : memory_(::GlobalAlloc(GMEM_MOVEABLE, bytes)) {}
  ~GlobalBlock() {
    if (memory_ != nullptr) ::GlobalFree(memory_);
  }
  GlobalBlock(const GlobalBlock&) = delete;
  GlobalBlock& operator=(const GlobalBlock&) = delete;
  HGLOBAL get() const { return memory_; }
  HGLOBAL release() {
    HGLOBAL memory = memory_;
    memory_ = nullptr;
    return memory;
  }

 private:
  HGLOBAL memory_;
};

// Locked global memory, unlocked when the object goes.
class LockedBlock {
 public:
  explicit LockedBlock(HGLOBAL memory)
      : memory_(memory), data_(memory != nullptr ? ::GlobalLock(memory) : nullptr) {}
  ~LockedBlock() {
    if (data_ != nullptr) ::GlobalUnlock(memory_);
  }
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;
  void* data() const { return data_; }

 private:
  HGLOBAL memory_;
  void* data_;
};

class ClipboardModule final : public kvx::ModuleBase {
 public:
  ClipboardModule()
      : ModuleBase(KVX_TEXT("kov.Clipboard"), KVX_TEXT("Kov projector SDK sample"),
                   KVX_TEXT("1.0.0")) {}

 protected:
  void defineMethods() override {
    addMethod(KVX_TEXT("getText"), [this](const kvx::Args&) { return kvx::quoted(text()); });
    addMethod(KVX_TEXT("setText"), [this](const kvx::Args& args) {
      return kvx::boolean(setText(args.empty() ? kvx::String() : args[0]));
    });
    addMethod(KVX_TEXT("clear"), [this](const kvx::Args&) { return kvx::boolean(empty()); });
    addMethod(KVX_TEXT("hasText"), [](const kvx::Args&) {
      return kvx::boolean(::IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE);
    });
  }

  // The clipboard needs an owner window for SetClipboardData after EmptyClipboard: a hidden
  // message-only window of the user-interface thread, which runs init, clear and the methods.
  bool onInit() override {
    owner_ = ::CreateWindowExW(0, L"STATIC", L"kov.Clipboard", 0, 0, 0, 0, 0, HWND_MESSAGE,
                               nullptr, nullptr, nullptr);
    return owner_ != nullptr;
  }

  void onClear() override {
    if (owner_ != nullptr) ::DestroyWindow(owner_);
    owner_ = nullptr;
  }

 private:
  kvx::String text() const {
    OpenedClipboard clipboard(owner_);
    if (!clipboard) return {};
    HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
    if (data == nullptr) return {};
    LockedBlock locked(data);
    const auto* characters = static_cast<const wchar_t*>(locked.data());
    if (characters == nullptr) return {};
    // The block may lack its terminator: read no further than its size.
    const SIZE_T capacity = ::GlobalSize(data) / sizeof(wchar_t);
    SIZE_T length = 0;
    while (length < capacity && characters[length] != L'\0') ++length;
    return kvx::String(characters, length);
  }

  bool setText(const kvx::String& value) const {
    GlobalBlock block((value.size() + 1) * sizeof(wchar_t));
    {
      LockedBlock locked(block.get());
      if (locked.data() == nullptr) return false;
      std::memcpy(locked.data(), value.c_str(), (value.size() + 1) * sizeof(wchar_t));
    }
    OpenedClipboard clipboard(owner_);
    if (!clipboard || !::EmptyClipboard()) return false;
    if (::SetClipboardData(CF_UNICODETEXT, block.get()) == nullptr) return false;
    block.release();  // the clipboard owns it now
    return true;
  }

  bool empty() const {
    OpenedClipboard clipboard(owner_);
    return clipboard && ::EmptyClipboard() != FALSE;
  }

  HWND owner_ = nullptr;
};

}  // namespace

KVX_PLUGIN_MODULES(ClipboardModule)
