// The flat 24 x 24 picture buttons of Form1: a picture and no caption, flat until the mouse is
// over it, its greyed picture while disabled, and no keyboard focus (a click leaves the focus
// where it was, so Enter or the space bar never repeat a button).
#pragma once

#include <windows.h>

// A button at `left`, 16 showing icon `picture` (its greyed form is picture +
// IDI_GREY_OFFSET), enabled or not.
HWND MakePictureButton(HWND parent, int id, int left, int picture, bool enabled);

// Draws the button of a WM_DRAWITEM that Form1 received.
void DrawPictureButton(const DRAWITEMSTRUCT& item);
