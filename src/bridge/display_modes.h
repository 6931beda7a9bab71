// The display modes that start-up enumerates for the main form's window and hands to the bridge
// registry, where runtime modules may read them.
#pragma once
#include <cstdint>
#include <vector>

namespace kov::bridge {

struct DisplayMode {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bitsPerPixel = 0;
  std::uint32_t refreshRate = 0;
};

struct DisplayModeList {
  void* window = nullptr;  // HWND of the main form, or null
  std::vector<DisplayMode> modes;
};

}  // namespace kov::bridge
