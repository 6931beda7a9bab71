// Forms made for tests: the form window class registered, our control mapped, image library
// initialised, and forms created from settings at a spot apart from other test programs' windows.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "forms/form.h"
#include "package/form_settings.h"

namespace kov::test {

// Settings of a visible standard form of 400 x 300 with the given transparency mode.
FormSettings formSettings(std::uint32_t transparencyMode = 0);

class FormTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  // A form with id `id` created at (60, 80) from `settings`; null (with a test failure) when
  // creation fails.
  std::unique_ptr<forms::Form> createForm(const FormSettings& settings, std::int32_t id = 1);
};

// Alpha of a layered window; -1 when it has none.
int layeredAlpha(HWND window);
RECT windowRect(HWND window);
RECT clientRect(HWND window);

}  // namespace kov::test
