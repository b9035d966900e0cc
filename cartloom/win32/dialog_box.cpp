/*
 * Implements the dialog base. Each instance creates a hidden popup of the dialog class, owned by
 * Form1, and recovers itself in Proc through GWLP_USERDATA, which is set at WM_NCCREATE. ShowModal
 * disables Form1 and runs its own message loop until Handle records IDOK or IDCANCEL from a button
 * or the close box. Subclasses only add controls and may colour statics through TextColour. Form1
 * must exist before any dialog is constructed or shown.
 */
#include "cartloom/win32/dialog_box.h"

#include "cartloom/win32/application.h"
#include "cartloom/win32/control_ids.h"
#include "cartloom/win32/controls.h"
#include "cartloom/win32/form1.h"

namespace {

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME;

}  // namespace

void RegisterDialogClass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &TDialogBox::Proc;
    wc.hInstance = Instance();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kDialogClass;
    RegisterClassExW(&wc);
}

TDialogBox::TDialogBox(const wchar_t* caption, int width, int height) {
    // The outer size for the client area the layout gives, centred on the work area.
    RECT r{0, 0, width, height};
    // AdjustWindowRectEx grows the client rectangle by the modal frame and caption, so that the
    // layout's client size (for example 384 x 179) becomes the outer size w x h that is centred
    // below.
    AdjustWindowRectEx(&r, kStyle, FALSE, kExStyle);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    // `this` travels in lpCreateParams so that Proc can attach it at WM_NCCREATE. Without
    // WS_VISIBLE, the box stays hidden until ShowModal.
    hwnd_ = CreateWindowExW(kExStyle, kDialogClass, caption, kStyle,
                            work.left + (work.right - work.left - w) / 2,
                            work.top + (work.bottom - work.top - h) / 2, w, h, Form1->Handle(),
                            nullptr, Instance(), this);
}

TDialogBox::~TDialogBox() {
    DestroyWindow(hwnd_);
}

void TDialogBox::MakeBevel(int left, int top, int width, int height) {
    Bevel1 = MakeControl(hwnd_, L"STATIC", L"", WS_VISIBLE | SS_ETCHEDFRAME, kBevel1Id, left, top,
                         width, height);
}

void TDialogBox::MakeButtons(int okLeft, int okTop, int cancelLeft, int cancelTop) {
    OKBtn =
        MakeControl(hwnd_, L"BUTTON", L"OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON,
                    IDOK, okLeft, okTop, 75, 25);
    CancelBtn =
        MakeControl(hwnd_, L"BUTTON", L"Cancel", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON,
                    IDCANCEL, cancelLeft, cancelTop, 75, 25);
}

COLORREF TDialogBox::TextColour(HWND) const {
    return CLR_INVALID;
}

bool TDialogBox::ShowModal() {
    HWND owner = Form1->Handle();
    // Resetting result_ to 0 keeps the loop running until Handle records a button again on this
    // use.
    result_ = 0;
    EnableWindow(owner, FALSE);
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    SetFocus(OKBtn);
    MSG msg{};
    bool quit = false;
    while (result_ == 0) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        // GetMessageW returns 0 for WM_QUIT and -1 for an error. Either one ends the dialog as
        // Cancel, but only WM_QUIT is re-posted below.
        if (got <= 0) {
            quit = got == 0;
            result_ = IDCANCEL;
            break;
        }
        // Enter, Escape and the tab key as in any dialog.
        if (IsDialogMessageW(hwnd_, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // Enabled before the dialog hides, so that Windows activates the main window next.
    EnableWindow(owner, TRUE);
    ShowWindow(hwnd_, SW_HIDE);
    SetActiveWindow(owner);
    // The end of the program was asked for meanwhile: the main loop is to see it too.
    if (quit) PostQuitMessage(static_cast<int>(msg.wParam));
    return result_ == IDOK;
}

LRESULT CALLBACK TDialogBox::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        // WM_NCCREATE is the first message that carries lpCreateParams. Any message that arrives
        // before it finds no pointer and falls to DefWindowProcW.
        auto* self = static_cast<TDialogBox*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TDialogBox*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
    // Guarded turns an exception from a handler into the fatal error box instead of letting it
    // unwind through Windows.
    return Guarded([&] { return self->Handle(msg, wp, lp); });
}

LRESULT TDialogBox::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_COMMAND:
            if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
                // Any nonzero result ends ShowModal's loop. The window is only hidden afterwards,
                // not destroyed.
                result_ = LOWORD(wp);
                return 0;
            }
            break;
        case WM_CLOSE:
            // The close box is Cancel; the dialog stays for the next use.
            result_ = IDCANCEL;
            return 0;
        case WM_CTLCOLORSTATIC: {
            // lp is the static control being drawn. A transparent text background plus the
            // button-face brush keeps the dialog's face colour behind the coloured text.
            const COLORREF colour = TextColour(reinterpret_cast<HWND>(lp));
            if (colour == CLR_INVALID) break;
            HDC dc = reinterpret_cast<HDC>(wp);
            SetTextColor(dc, colour);
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        default:
            break;
    }
    return DefWindowProcW(hwnd_, msg, wp, lp);
}
