// CARTLOOM for Windows: writes, verifies and backs up flash cartridges through the flash linker,
// in a native window over the same operations as the Qt window.
#include <windows.h>

#include <commctrl.h>

#include <exception>

#include "cartloom/link/link.h"
#include "cartloom/ops/wide_text.h"
#include "cartloom/win32/application.h"
#include "cartloom/win32/dialogs.h"
#include "cartloom/win32/form1.h"

int main() {
    try {
        // Port access first: a port that cannot be had is said before any window opens. With no
        // driver the window still starts, logs why and finds no linker.
        const portio::AccessResult access = OpenPortBackend();
        if (access.outcome == portio::AccessOutcome::Unusable) {
            MessageBoxW(nullptr, Widen(access.reason).c_str(), L"LOOM2",
                        MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
            return 1;
        }
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);

        HWND application = CreateApplicationWindow();
        auto* form = new TForm1(application);
        CreateDialogs();
        form->Show();
        MSG msg{};
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        DestroyDialogs();
        delete form;
        DestroyWindow(application);
        ClosePortBackend();
        return 0;
    } catch (const std::exception& e) {
        ShowFatalError(e.what());
    }
}
