// Sending a player message the way a control host hands it on, with the row named in failures.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "player/player_messages.h"

namespace kov::player {

// G-block answer when the text does not fit the length reported to the sizing call.
inline constexpr HRESULT kBufferTooSmall = HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);

inline std::string hex(UINT message) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", message - WM_USER);
  return text;
}

inline std::string hresultText(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

inline LRESULT send(control::IShockwaveFlash* control, UINT message, LPARAM block, const std::string& row) {
  LRESULT result = -7;
  EXPECT_TRUE(handlePlayerMessage(control, message, block, result)) << row;
  return result;
}

template <typename Block>
LRESULT send(control::IShockwaveFlash* control, UINT message, Block& block, const std::string& row) {
  return send(control, message, reinterpret_cast<LPARAM>(&block), row);
}

}  // namespace kov::player
