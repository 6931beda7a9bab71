// Masks of a form: from the settings at creation and from image files (slots 7 and 27).
#include <vector>

#include "forms/form.h"
#include "forms/form_mask.h"

namespace kov::forms {
namespace {

bool readWholeFile(const wchar_t* path, std::vector<BYTE>& bytes) {
  if (path == nullptr) return false;
  win::ScopedFile file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return false;
  LARGE_INTEGER size = {};
  if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 || size.QuadPart > 0x7FFFFFFF) return false;
  bytes.resize(static_cast<std::size_t>(size.QuadPart));
  DWORD read = 0;
  return bytes.empty() || (::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
                           read == bytes.size());
}

}  // namespace

bool Form::applyMaskImage(const void* data, std::size_t size, int dx, int dy) {
  maskBitmap.reset(decodeMaskImage(data, size));
  if (!maskBitmap) return false;
  HRGN region = maskRegion(static_cast<HBITMAP>(maskBitmap.get()), dx, dy);
  ::SetWindowRgn(window, region, TRUE);  // the window owns the region
  return true;
}

bool Form::loadMaskFrom(const kvx_char* path, int dx, int dy) {
  std::vector<BYTE> bytes;
  if (!readWholeFile(path, bytes)) return false;
  savedStyle = ::GetWindowLongPtrW(window, GWL_STYLE);
  if (!applyMaskImage(bytes.data(), bytes.size(), dx, dy)) return false;
  flags |= flag::kMask;
  return true;
}

}  // namespace kov::forms
