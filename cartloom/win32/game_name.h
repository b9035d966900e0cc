// The size dialogs' GameName label: maroon, bold italic, 13 pixels high, with the game's title.
#pragma once

#include <windows.h>

#include <string>

HWND MakeGameNameLabel(HWND parent);
// Sets the label to "GameName=" and `title` (UTF-8). A long title makes the label grow to the
// right, up to the bevel's inner edge, and then the font smaller; one that still does not fit
// ends in "...".
void SetGameName(HWND label, const std::string& title);
