// The buttons' hints: a tooltip when the mouse rests on a button, enabled or not.
#pragma once

#include <windows.h>

// Makes the tooltip window of `form`, once.
void CreateHints(HWND form);
// Gives `button` (a child of the form) its hint.
void AddHint(HWND button, const wchar_t* hint);
