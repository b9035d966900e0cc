/*
 * Helpers that build child controls in one shared design font and measure text for layout. Every
 * control made through MakeControl gets DesignFont, which is created on its first use and kept for
 * the rest of the program.
 */
#include "cartloom/win32/controls.h"

HINSTANCE Instance() {
    return GetModuleHandleW(nullptr);
}

HFONT MakeFont(int pixels, bool bold, bool italic) {
    // A negative height is the character height, as a font's point size gives it.
    return CreateFontW(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic ? TRUE : FALSE, FALSE,
                       FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
}

HFONT DesignFont() {
    // 8 points at 96 dots per inch: the layout's pixels are 96-dpi pixels too.
    static const HFONT font = MakeFont(MulDiv(8, 96, 72), false, false);
    return font;
}

HWND MakeControl(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id,
                 int left, int top, int width, int height, DWORD exStyle) {
    HWND h =
        CreateWindowExW(exStyle, cls, text, WS_CHILD | style, left, top, width, height, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
    // FALSE means no redraw, since the control has not been shown yet.
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(DesignFont()), FALSE);
    return h;
}

HWND MakeLabel(HWND parent, int id, const wchar_t* text, int left, int top, int width, int height) {
    return MakeControl(parent, L"STATIC", text, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, id, left, top,
                       width, height);
}

HICON LoadSmallIcon(int resource) {
    return static_cast<HICON>(
        LoadImageW(Instance(), MAKEINTRESOURCEW(resource), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
}

int TextWidth(HFONT font, const std::wstring& text) {
    // A screen DC is borrowed just for measuring. The previous font is selected back before the DC
    // is released.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
}

std::wstring WindowText(HWND control) {
    const int n = GetWindowTextLengthW(control);
    // One extra wchar holds the terminating null that GetWindowTextW writes, and the resize drops
    // it again. An empty control gives n = 0 and an empty string.
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    GetWindowTextW(control, text.data(), n + 1);
    text.resize(static_cast<std::size_t>(n));
    return text;
}
