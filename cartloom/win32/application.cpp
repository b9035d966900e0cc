#include "cartloom/win32/application.h"

#include <cstdlib>

#include "cartloom/ops/wide_text.h"
#include "cartloom/win32/control_ids.h"
#include "cartloom/win32/controls.h"
#include "cartloom/win32/form1.h"
#include "cartloom/win32/resources.h"

namespace {

LRESULT CALLBACK ApplicationProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_SETFOCUS:
            // Chosen in the task bar: the main window (or the dialog over it) takes over.
            if (Form1 != nullptr && IsWindowEnabled(Form1->Handle())) {
                SetFocus(Form1->Handle());
                return 0;
            }
            break;
        case WM_CLOSE:
            // Closed from the task bar: as closing the main window.
            if (Form1 != nullptr) {
                PostMessageW(Form1->Handle(), WM_CLOSE, 0, 0);
                return 0;
            }
            break;
        default:
            break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

HWND CreateApplicationWindow() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &ApplicationProc;
    wc.hInstance = Instance();
    wc.hIcon = LoadIconW(Instance(), MAKEINTRESOURCEW(IDI_CARTLOOM));
    wc.hIconSm = LoadSmallIcon(IDI_CARTLOOM);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kApplicationClass;
    RegisterClassExW(&wc);
    // Visible but of no size: only its task-bar entry shows.
    HWND app = CreateWindowExW(0, kApplicationClass, L"LOOM2",
                               WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0,
                               nullptr, nullptr, Instance(), nullptr);
    ShowWindow(app, SW_SHOWNOACTIVATE);
    return app;
}

void ShowFatalError(const std::string& what) {
    MessageBoxW(nullptr, Widen(what).c_str(), L"LOOM2",
                MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
    std::exit(0);
}
