// The player control DLL mapped from memory (never from a file, never registered): its image
// placed in private executable memory, relocated, its imports resolved with a fixed set of them
// redirected to the replacements in interception.h, its entry point run, and the two window
// classes of control host windows registered. One per process, created and destroyed on the
// user-interface thread.
#pragma once
#include <windows.h>
#include <mmsystem.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "player/pe_image.h"
#include "win/scoped_handle.h"

namespace kov::player {

class PlayerLibrary;
class MovieStreamManager;

// Runs a control host window's WM_CREATE; installed by the control host. Its result is the
// window procedure's result for WM_CREATE.
using WindowCreationHandler = LRESULT (*)(PlayerLibrary& library, HWND window, WPARAM wParam, LPARAM lParam);

class PlayerLibrary {
 public:
  struct Resource {
    const void* data = nullptr;
    DWORD size = 0;
  };

  // Null when the image cannot be loaded; `error` then says why. The bytes are only read
  // during the call.
  static std::unique_ptr<PlayerLibrary> create(const void* image, std::size_t size, std::string* error = nullptr);
  ~PlayerLibrary();
  PlayerLibrary(const PlayerLibrary&) = delete;
  PlayerLibrary& operator=(const PlayerLibrary&) = delete;

  // The exported function of exactly this name (case-sensitive); null for an unknown name, a
  // forwarded export or when nothing is loaded.
  FARPROC getProcAddress(const char* name) const;
  // A resource of the mapped image; type and name are MAKEINTRESOURCE ids or strings.
  std::optional<Resource> findResource(LPCWSTR type, LPCWSTR name) const;
  std::optional<Resource> findResource(const PeResourceKey& type, const PeResourceKey& name) const;

  HMODULE imageBase() const { return reinterpret_cast<HMODULE>(base_); }
  ATOM ansiClassAtom() const { return ansiClassAtom_; }
  ATOM unicodeClassAtom() const { return unicodeClassAtom_; }
  const std::string& ansiClassName() const { return ansiClassName_; }

  // The movies held in memory that this library's controls play.
  MovieStreamManager& movieStreams() { return *movieStreams_; }

  static void setWindowCreationHandler(WindowCreationHandler handler);
  // At least 16 bits per pixel on the screen and UpdateLayeredWindow in user32.dll.
  static bool isTransparencySupported();

  // A window class name never registered before in this process.
  static std::string uniqueClassName();

 private:
  friend struct Interceptions;

  struct AudioRecord {
    unsigned bytesPerSample = 0;
    std::vector<std::uint8_t> format;  // WAVEFORMATEX and its cbSize extra bytes
  };

  PlayerLibrary();
  bool load(const void* image, std::size_t size, std::string& error);
  bool resolveImports(std::string& error);
  void protectSections();
  void runTlsCallbacks(DWORD reason);
  void unload();
  void registerWindowClasses();
  void unregisterWindowClasses();
  // Executable memory for one stub; pages are carved in order and kept until destruction.
  std::uint8_t* allocateStub(std::size_t size);
  void* redirectionStub(void* target, void* replacement);
  std::span<std::uint8_t> mappedImage() const { return {base_, base_ ? image_->sizeOfImage() : 0}; }
  static LRESULT CALLBACK classProcedure(PlayerLibrary* library, HWND window, UINT message, WPARAM wParam,
                                         LPARAM lParam);
  static void CALLBACK trimWorkingSet(HWND, UINT, UINT_PTR, DWORD);

  win::ScopedComInit com_;
  std::unique_ptr<MovieStreamManager> movieStreams_;
  std::optional<PeImage> image_;
  std::uint8_t* base_ = nullptr;
  using DllEntry = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);
  DllEntry entryPoint_ = nullptr;
  bool attached_ = false;  // the image's attach code ran: its detach code runs on unload
  std::vector<std::uint32_t> tlsCallbacks_;
  std::vector<HMODULE> dependencies_;
  std::vector<std::uint8_t*> stubPages_;
  std::size_t stubPageUsed_ = 0;

  std::uint8_t* classProcedureStub_ = nullptr;
  std::string ansiClassName_;
  std::wstring unicodeClassName_;
  ATOM ansiClassAtom_ = 0;
  ATOM unicodeClassAtom_ = 0;
  UINT_PTR workingSetTimer_ = 0;

  // Player class name -> the unique name registered for it (user-interface thread only).
  std::map<std::string, std::string> classNames_;
  // Cursor resource (id as "#n", or name) -> cursor built from the image (user-interface thread only).
  std::map<std::wstring, HCURSOR> cursors_;

  std::mutex audioLock_;
  std::map<HWAVEOUT, AudioRecord> audio_;
  bool audioEnabled_ = true;
  unsigned volume_ = 65535;
};

}  // namespace kov::player
