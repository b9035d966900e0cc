#include "cartloom/win32/erase_dlg.h"

#include <algorithm>

#include "cartloom/win32/control_ids.h"
#include "cartloom/win32/controls.h"

TErase_Dlg* Erase_Dlg = nullptr;

TErase_Dlg::TErase_Dlg() : TDialogBox(L"Erase Dialog", 255, 173) {
    MakeBevel(8, 8, 233, 121);
    const wchar_t* question = L"Erase All Data?";
    label_font_ = MakeFont(24, false, false);
    // Where the design font is missing a wider one stands in: the label grows to show the
    // whole question, as an autosized label does.
    const int width = std::max(163, TextWidth(label_font_, question));
    Label1 = MakeLabel(Handle(), kLabel1Id, question, 38, 56, width, 29);
    SendMessageW(Label1, WM_SETFONT, reinterpret_cast<WPARAM>(label_font_), FALSE);
    MakeButtons(34, 140, 147, 140);
}

TErase_Dlg::~TErase_Dlg() {
    DestroyWindow(Label1);
    DeleteObject(label_font_);
}

COLORREF TErase_Dlg::TextColour(HWND control) const {
    return control == Label1 ? RGB(0xFF, 0x00, 0x00) : CLR_INVALID;
}
