/*
 * Makes owner-drawn picture buttons by subclassing the standard button. MakePictureButton hangs a
 * ButtonData on the window and installs ButtonProc. ButtonProc tracks the hover, refuses the focus
 * and turns double-clicks into clicks before passing messages on to the class procedure.
 * DrawPictureButton, called for the form's WM_DRAWITEM, reads the same data to choose the edge and
 * icon. The data is freed in WM_NCDESTROY.
 */
#include "cartloom/win32/picture_button.h"

#include "cartloom/win32/controls.h"
#include "cartloom/win32/resources.h"

namespace {

// What each button keeps: its pictures, the button class's own procedure, whether the mouse is
// over it.
struct ButtonData {
    HICON picture = nullptr;
    HICON greyed = nullptr;
    WNDPROC base = nullptr;
    // Set on the first mouse move over the button and cleared on WM_MOUSELEAVE; it selects the
    // raised edge.
    bool hot = false;
};

ButtonData* DataOf(HWND button) {
    return reinterpret_cast<ButtonData*>(GetWindowLongPtrW(button, GWLP_USERDATA));
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The user data is stored before ButtonProc is installed, so data is set for each message
    // handled here.
    ButtonData* data = DataOf(hwnd);
    switch (msg) {
        case WM_LBUTTONDBLCLK:
            // Two quick clicks are two clicks, not a click and a double-click notification.
            msg = WM_LBUTTONDOWN;
            break;
        case WM_SETFOCUS:
            // The focus goes back where it came from: the button takes none.
            SetFocus(wp != 0 ? reinterpret_cast<HWND>(wp) : GetParent(hwnd));
            return 0;
        case WM_MOUSEMOVE:
            // TME_LEAVE sends one WM_MOUSELEAVE and then must be asked for again; hot keeps it to
            // one request per entry.
            if (!data->hot) {
                data->hot = true;
                TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
                TrackMouseEvent(&track);
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            break;
        case WM_MOUSELEAVE:
            data->hot = false;
            InvalidateRect(hwnd, nullptr, FALSE);
            break;
        // The base procedure is restored before the data is deleted, so no later message reaches
        // ButtonProc with a freed pointer.
        case WM_NCDESTROY: {
            const WNDPROC base = data->base;
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base));
            delete data;
            return CallWindowProcW(base, hwnd, msg, wp, lp);
        }
        default:
            break;
    }
    return CallWindowProcW(data->base, hwnd, msg, wp, lp);
}

}  // namespace

HWND MakePictureButton(HWND parent, int id, int left, int picture, bool enabled) {
    HWND b = MakeControl(parent, L"BUTTON", L"", WS_VISIBLE | BS_OWNERDRAW, id, left, 16, 24, 24);
    auto* data = new ButtonData;
    data->picture = LoadSmallIcon(picture);
    // For example, IDI_WRITE 10 takes its greyed picture from 30.
    data->greyed = LoadSmallIcon(picture + IDI_GREY_OFFSET);
    SetWindowLongPtrW(b, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
    data->base = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(b, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ButtonProc)));
    EnableWindow(b, enabled ? TRUE : FALSE);
    return b;
}

void DrawPictureButton(const DRAWITEMSTRUCT& item) {
    const ButtonData* data = DataOf(item.hwndItem);
    RECT r = item.rcItem;
    FillRect(item.hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    // Pressed gives a sunken edge and hovered a raised one; otherwise, and always while disabled,
    // the button stays flat.
    if (!disabled && pressed) {
        DrawEdge(item.hDC, &r, BDR_SUNKENOUTER, BF_RECT);
    } else if (!disabled && data->hot) {
        DrawEdge(item.hDC, &r, BDR_RAISEDINNER, BF_RECT);
    }
    // The 16-px icon sits 4 px in from the 24-px button's edges and moves 1 px down and right
    // while pressed.
    const int shift = !disabled && pressed ? 1 : 0;
    DrawIconEx(item.hDC, r.left + 4 + shift, r.top + 4 + shift,
               disabled ? data->greyed : data->picture, 16, 16, 0, nullptr, DI_NORMAL);
}
