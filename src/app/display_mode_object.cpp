#include "app/display_mode_object.h"

namespace kov::app {
namespace {

HRESULT WINAPI addDisplayMode(LPDDSURFACEDESC description, LPVOID context) {
  auto* modes = static_cast<bridge::DisplayModeList*>(context);
  const DWORD bits = description->ddpfPixelFormat.dwRGBBitCount;
  if (description->dwWidth >= 640 && description->dwHeight >= 480 && bits >= 16) {
    modes->modes.push_back({description->dwWidth, description->dwHeight, bits, description->dwRefreshRate});
  }
  return DDENUMRET_OK;
}

}  // namespace

bool DisplayModeObject::create(HWND window) {
  release();
  modes_.window = window;
  if (FAILED(::DirectDrawCreate(nullptr, directDraw_.GetAddressOf(), nullptr))) return false;
  if (FAILED(directDraw_->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(directDraw2_.GetAddressOf())))) {
    return false;
  }
  if (FAILED(directDraw2_->EnumDisplayModes(DDEDM_REFRESHRATES, nullptr, &modes_, addDisplayMode))) return false;
  return SUCCEEDED(directDraw2_->SetCooperativeLevel(nullptr, DDSCL_NORMAL));
}

void DisplayModeObject::release() {
  directDraw2_.Reset();
  directDraw_.Reset();
  modes_ = {};
}

}  // namespace kov::app
