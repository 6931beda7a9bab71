#include <gtest/gtest.h>

#include "form_test_support.h"

#include <FreeImage.h>

#include "host_fixture.h"

namespace kov::test {

FormSettings formSettings(std::uint32_t transparencyMode) {
  FormSettings settings;
  settings.width = 400;
  settings.height = 300;
  settings.visible = true;
  settings.popupFrame = false;
  settings.transparencyMode = transparencyMode;
  settings.opacity = 255;
  return settings;
}

void FormTest::SetUpTestSuite() { FreeImage_Initialise(FALSE); }
void FormTest::TearDownTestSuite() { FreeImage_DeInitialise(); }

void FormTest::SetUp() {
  ASSERT_NE(sharedPlayerLibrary(), nullptr) << "our player control could not be mapped";
  ASSERT_TRUE(forms::registerFormWindowClass(::GetModuleHandleW(nullptr)));
}

std::unique_ptr<forms::Form> FormTest::createForm(const FormSettings& settings, std::int32_t id) {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  auto form = std::make_unique<forms::Form>(*sharedPlayerLibrary(), instance, id);
  if (!form->createWindow(instance, 60, 80, static_cast<int>(settings.width), static_cast<int>(settings.height),
                          settings, nullptr, false, false)) {
    ADD_FAILURE() << "createWindow failed, error " << ::GetLastError() << (form->window ? " with" : " without")
                  << " a form window, " << (form->host ? "with" : "without") << " a host";
    return nullptr;
  }
  pumpFor(20);
  return form;
}

int layeredAlpha(HWND window) {
  BYTE alpha = 0;
  DWORD flags = 0;
  COLORREF key = 0;
  if (!::GetLayeredWindowAttributes(window, &key, &alpha, &flags) || !(flags & LWA_ALPHA)) return -1;
  return alpha;
}

RECT windowRect(HWND window) {
  RECT rect = {};
  ::GetWindowRect(window, &rect);
  return rect;
}

RECT clientRect(HWND window) {
  RECT rect = {};
  ::GetClientRect(window, &rect);
  return rect;
}

}  // namespace kov::test
