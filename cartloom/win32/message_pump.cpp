#include "cartloom/win32/message_pump.h"

#include <windows.h>

void PumpWaitingMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Put back for the main loop, which ends the program once the operation is over.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

namespace {

// Removes the waiting messages from `first` to `last`. A request to end the program comes along
// whatever the range asked for: it is put back.
void Discard(UINT first, UINT last) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, first, last, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
    }
}

}  // namespace

void DiscardWaitingInput() {
    Discard(WM_MOUSEFIRST, WM_MOUSELAST);
    Discard(WM_KEYFIRST, WM_KEYLAST);
}
