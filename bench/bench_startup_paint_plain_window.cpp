// The baseline of the start-up benchmark: a program that only opens a plain window of the size
// the benchmark's title uses and paints what the title's first frame shows at its centre.
// Closes on WM_CLOSE.
#include <windows.h>

#include <cwchar>

namespace {

constexpr COLORREF kBackground = RGB(0x1d, 0x4e, 0x89);
constexpr COLORREF kCentre = RGB(0xe0, 0xa0, 0x20);
constexpr int kClientWidth = 320, kClientHeight = 200;

LRESULT CALLBACK plainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(window, &paint);
      RECT client;
      ::GetClientRect(window, &client);
      HBRUSH background = ::CreateSolidBrush(kBackground);
      ::FillRect(dc, &client, background);
      ::DeleteObject(background);
      RECT centre = {client.right / 2 - 60, client.bottom / 2 - 40, client.right / 2 + 60, client.bottom / 2 + 40};
      HBRUSH centreBrush = ::CreateSolidBrush(kCentre);
      ::FillRect(dc, &centre, centreBrush);
      ::DeleteObject(centreBrush);
      ::EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  int x = 40, y = 30;
  std::swscanf(commandLine, L"%d %d", &x, &y);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = plainProcedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = L"KovPlainPaintWindow";
  if (!::RegisterClassW(&windowClass)) return 1;
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  RECT outer = {0, 0, kClientWidth, kClientHeight};
  ::AdjustWindowRect(&outer, style, FALSE);
  HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, L"Plain", style, x, y, outer.right - outer.left,
                                  outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 2;
  ::ShowWindow(window, SW_SHOW);
  ::UpdateWindow(window);
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}
