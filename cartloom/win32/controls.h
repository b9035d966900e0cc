// Making the child controls every window here is built from, at client pixels as the layout
// gives them, in 8-point "MS Sans Serif".
#pragma once

#include <windows.h>

#include <string>

// The program's module, for classes and resources.
HINSTANCE Instance();

// 8-point "MS Sans Serif" at 96 dots per inch (11 pixels), made once.
HFONT DesignFont();
// A font of `pixels` character height in the same face.
HFONT MakeFont(int pixels, bool bold, bool italic);

// A child of `parent` of window class `cls` with the design font.
HWND MakeControl(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id,
                 int left, int top, int width, int height, DWORD exStyle = 0);
// A static text, left-aligned, no "&" prefixes.
HWND MakeLabel(HWND parent, int id, const wchar_t* text, int left, int top, int width, int height);

// A 16 x 16 icon of the program's resources.
HICON LoadSmallIcon(int resource);

// The width in pixels of `text` drawn in `font`.
int TextWidth(HFONT font, const std::wstring& text);

// The text a control holds.
std::wstring WindowText(HWND control);
