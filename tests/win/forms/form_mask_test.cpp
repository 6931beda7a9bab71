// Window regions from mask images: files decoded by the image library, offsets, and the region
// builder's batches of 2000 rectangles.
#include <windows.h>

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <vector>

#include "form_test_support.h"
#include "forms/form_mask.h"
#include "host_fixture.h"
#include "package/blob_packing.h"
#include "temp_directory.h"
#include "win/scoped_handle.h"

namespace kov::test {
namespace {

// A 40 x 30 PNG: black except the rectangle (5, 5)-(15, 10) and the pixel (30, 20), in image
// coordinates from the top-left corner.
std::wstring writeMaskPng(const TempDirectory& folder) {
  FIBITMAP* image = FreeImage_Allocate(40, 30, 24);
  RGBQUAD white = {255, 255, 255, 0};
  RGBQUAD dark = {1, 0, 0, 0};  // not the key colour
  for (int y = 5; y < 10; ++y) {
    for (int x = 5; x < 15; ++x) FreeImage_SetPixelColor(image, x, 29 - y, &white);
  }
  FreeImage_SetPixelColor(image, 30, 29 - 20, &dark);
  const std::wstring path = folder.file(L"mask.png");
  const BOOL saved = FreeImage_SaveU(FIF_PNG, image, path.c_str(), 0);
  FreeImage_Unload(image);
  return saved ? path : std::wstring();
}

struct Probe {
  POINT at;
  bool inside;
};
const Probe kMaskProbes[] = {{{5, 5}, true},   {{14, 9}, true},   {{4, 5}, false}, {{15, 5}, false},
                             {{5, 10}, false}, {{30, 20}, true}, {{29, 20}, false}, {{0, 0}, false}};

void expectRegion(HWND window, POINT offset, const char* what) {
  win::ScopedGdiObject region(::CreateRectRgn(0, 0, 0, 0));
  ASSERT_NE(::GetWindowRgn(window, static_cast<HRGN>(region.get())), ERROR) << what;
  for (const Probe& probe : kMaskProbes) {
    const int x = probe.at.x + offset.x, y = probe.at.y + offset.y;
    EXPECT_EQ(::PtInRegion(static_cast<HRGN>(region.get()), x, y) != 0, probe.inside)
        << what << " at " << x << "," << y;
  }
}

TEST_F(FormTest, MaskFilesSetTheWindowRegion) {
  TempDirectory folder(L"kov-forms");
  const std::wstring png = writeMaskPng(folder);
  ASSERT_FALSE(png.empty());
  auto form = createForm(formSettings());
  ASSERT_TRUE(form);

  EXPECT_EQ(form->loadMaskFile(png.c_str()), 1);
  EXPECT_TRUE(form->flags & forms::flag::kMask);
  expectRegion(form->window, {0, 0}, "loadMaskFile");

  EXPECT_EQ(form->loadMaskFileAt(png.c_str(), L"10", L"20"), 1);
  expectRegion(form->window, {10, 20}, "loadMaskFileAt 10, 20");

  EXPECT_EQ(form->loadMaskFile(folder.file(L"missing.png").c_str()), 0);
  expectRegion(form->window, {10, 20}, "a missing file changes nothing");

  const std::wstring junk = folder.file(L"junk.png");
  ASSERT_TRUE(writeBinaryFile(junk, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}));
  EXPECT_EQ(form->loadMaskFile(junk.c_str()), 0);
  EXPECT_FALSE(form->maskBitmap) << "an undecodable file releases the previous mask bitmap";
  expectRegion(form->window, {10, 20}, "an undecodable file keeps the region");

  form->clearMask();
  EXPECT_FALSE(form->flags & forms::flag::kMask);
  win::ScopedGdiObject region(::CreateRectRgn(0, 0, 0, 0));
  EXPECT_EQ(::GetWindowRgn(form->window, static_cast<HRGN>(region.get())), ERROR) << "no region after clearMask";
}

TEST_F(FormTest, MaskFromTheStoredSettingsAtCreation) {
  TempDirectory folder(L"kov-forms");
  const std::wstring png = writeMaskPng(folder);
  ASSERT_FALSE(png.empty());
  FormSettings settings = formSettings(2);
  const std::vector<std::uint8_t> bytes = readBinaryFile(png);
  ASSERT_FALSE(bytes.empty());
  auto packed = makePackedBlob(bytes, BlobGroup::Form);
  ASSERT_TRUE(packed);
  settings.maskBitmap = *packed;
  auto form = createForm(settings);
  ASSERT_TRUE(form);
  EXPECT_EQ(::GetWindowLongPtrW(form->window, GWL_STYLE) & (WS_POPUP | WS_CAPTION), WS_POPUP);
  expectRegion(form->window, {0, 0}, "creation");
}

TEST_F(FormTest, MaskFormWithoutAReadableImageIsNotCreated) {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  FormSettings settings = formSettings(2);
  forms::Form missing(*sharedPlayerLibrary(), instance, 1);
  EXPECT_FALSE(missing.createWindow(instance, 60, 80, 400, 300, settings, nullptr, false, false));
  auto junk = makePackedBlob({'n', 'o', 'p', 'e'}, BlobGroup::Form);
  ASSERT_TRUE(junk);
  settings.maskBitmap = *junk;
  forms::Form undecodable(*sharedPlayerLibrary(), instance, 2);
  EXPECT_FALSE(undecodable.createWindow(instance, 60, 80, 400, 300, settings, nullptr, false, false));
  EXPECT_EQ(undecodable.host, nullptr) << "no host for a form that failed";
}

TEST(FormMaskRegion, TwoThousandAndOneRunsAreCombinedFromTwoBatches) {
  const int width = 4002;
  BITMAPINFO info = {};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  win::ScopedGdiObject bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  ASSERT_TRUE(bitmap && bits);
  auto* pixels = static_cast<std::uint32_t*>(bits);
  for (int x = 0; x < width; ++x) pixels[x] = (x % 2 == 0) ? 0x00FFFFFF : 0;

  struct Row {
    POINT offset;
  };
  for (const Row& row : {Row{{0, 0}}, Row{{7, 3}}}) {
    win::ScopedGdiObject region(forms::maskRegion(static_cast<HBITMAP>(bitmap.get()), row.offset.x, row.offset.y));
    ASSERT_TRUE(region) << "offset " << row.offset.x;
    for (int x : {0, 1, 2, 3998, 3999, 4000, 4001}) {
      EXPECT_EQ(::PtInRegion(static_cast<HRGN>(region.get()), x + row.offset.x, row.offset.y) != 0, x % 2 == 0)
          << "x " << x << " offset " << row.offset.x << "," << row.offset.y;
    }
    RECT box = {};
    ::GetRgnBox(static_cast<HRGN>(region.get()), &box);
    EXPECT_EQ(box.left, row.offset.x);
    EXPECT_EQ(box.right, 4001 + row.offset.x);
    EXPECT_EQ(box.bottom - box.top, 1);
  }
  EXPECT_EQ(forms::maskRegion(nullptr), nullptr);
}

}  // namespace
}  // namespace kov::test

namespace kov::test {
namespace {

TEST_F(FormTest, MaskImageIsPaintedAtTheTopLeftOnceReady) {
  TempDirectory folder(L"kov-forms");
  const std::wstring png = writeMaskPng(folder);
  ASSERT_FALSE(png.empty());
  auto form = createForm(formSettings());
  ASSERT_TRUE(form);
  ASSERT_EQ(form->loadMaskFile(png.c_str()), 1);

  win::ScopedDc dc(::CreateCompatibleDC(nullptr));
  BITMAPINFO info = {};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 64, 64, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  win::ScopedGdiObject canvas(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  ASSERT_TRUE(canvas && bits);
  win::ScopedSelection selection(dc.get(), canvas.get());
  const COLORREF grey = RGB(0x80, 0x80, 0x80);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) ::SetPixel(dc.get(), x, y, grey);
  }
  form->paint(dc.get());
  EXPECT_EQ(::GetPixel(dc.get(), 6, 6), grey) << "nothing before ready";

  form->ready = true;
  form->paint(dc.get());
  struct Row {
    POINT at;
    COLORREF colour;
  };
  const Row rows[] = {{{6, 6}, RGB(255, 255, 255)}, {{0, 0}, RGB(0, 0, 0)},  {{30, 20}, RGB(0, 0, 1)},
                      {{39, 29}, RGB(0, 0, 0)},     {{40, 29}, grey},        {{39, 30}, grey}};
  for (const Row& row : rows) {
    EXPECT_EQ(::GetPixel(dc.get(), row.at.x, row.at.y), row.colour) << row.at.x << "," << row.at.y;
  }
}

}  // namespace
}  // namespace kov::test
