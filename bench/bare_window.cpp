// The floor for the dialog's start under wine: a bare Win32 window of the dialog's client
// size, aware of the monitor's DPI as curvefields.exe is, that paints white paper and one
// patch of blue ink, as little as a program can do to show something. Its caption is
// "Bare window", or the command line's when one is given (the benchmark keeps one such
// window open as a session's desktop keeps running, so that no start waits for wine's).

#include <windows.h>

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(window, &paint);
      RECT client{};
      GetClientRect(window, &client);
      FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      const UINT dpi = GetDpiForWindow(window);
      const RECT ink = {MulDiv(20, static_cast<int>(dpi), 96), MulDiv(20, static_cast<int>(dpi), 96),
                        MulDiv(120, static_cast<int>(dpi), 96), MulDiv(40, static_cast<int>(dpi), 96)};
      SetDCBrushColor(dc, RGB(0, 0, 204));
      FillRect(dc, &ink, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int show) {
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  WNDCLASSW type{};
  type.lpfnWndProc = WindowProc;
  type.hInstance = instance;
  type.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  type.lpszClassName = L"BareWindow";
  RegisterClassW(&type);
  const UINT dpi = GetDpiForSystem();
  const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT frame = {0, 0, MulDiv(516, static_cast<int>(dpi), 96), MulDiv(634, static_cast<int>(dpi), 96)};
  AdjustWindowRectExForDpi(&frame, style, FALSE, 0, dpi);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  const wchar_t* caption = command_line && *command_line ? command_line : L"Bare window";
  HWND window = CreateWindowExW(0, type.lpszClassName, caption, style,
                                (GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2,
                                width, height, nullptr, nullptr, instance, nullptr);
  ShowWindow(window, show);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
