// A disabled button receives no mouse messages: the form does. So each hint is given twice: as
// the button's own tool (the mouse over an enabled button) and as a rectangle of the form (the
// mouse over a disabled one).
#include "cartloom/win32/hints.h"

#include <commctrl.h>

#include "cartloom/win32/controls.h"

namespace {

HWND tooltip = nullptr;

TOOLINFOW ToolInfo() {
    TOOLINFOW info{};
    // The size that comctl32 before version 6 accepts (no manifest asks for 6).
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    return info;
}

}  // namespace

void CreateHints(HWND form) {
    tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                              WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, form, nullptr, Instance(), nullptr);
    SendMessageW(tooltip, WM_SETFONT, reinterpret_cast<WPARAM>(DesignFont()), FALSE);
}

void AddHint(HWND button, const wchar_t* hint) {
    HWND form = GetParent(button);
    TOOLINFOW own = ToolInfo();
    own.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    own.hwnd = form;
    own.uId = reinterpret_cast<UINT_PTR>(button);
    own.lpszText = const_cast<wchar_t*>(hint);
    SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&own));

    TOOLINFOW area = ToolInfo();
    area.uFlags = TTF_SUBCLASS;
    area.hwnd = form;
    area.uId = static_cast<UINT_PTR>(GetDlgCtrlID(button));
    GetWindowRect(button, &area.rect);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&area.rect), 2);
    area.lpszText = const_cast<wchar_t*>(hint);
    SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&area));
}
