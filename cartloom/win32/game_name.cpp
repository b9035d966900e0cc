/*
 * Makes the size dialogs' GameName label and fits a title into it. SetGameName measures the text
 * and lowers the font one pixel at a time, from 13 down to no less than 9, until it fits between
 * the label's left edge and the bevel. It then resizes the label to the text. Both functions take
 * their fonts from one cache that lives as long as the process.
 */
#include "cartloom/win32/game_name.h"

#include <algorithm>

#include "cartloom/ops/wide_text.h"
#include "cartloom/win32/control_ids.h"
#include "cartloom/win32/controls.h"

namespace {

constexpr int kLeft = 56;
constexpr int kTop = 16;
constexpr int kDesignWidth = 90;
constexpr int kHeight = 16;
constexpr int kDesignPixels = 13;
constexpr int kSmallestPixels = 9;
// The inner right edge of the size dialogs' bevel (8 + 281, less its frame).
constexpr int kBevelRight = 287;

HFONT FontOf(int pixels) {
    // Made once per size and kept: a label holds on to the font it was given.
    static HFONT fonts[kDesignPixels + 1] = {};
    // pixels indexes an array of 14, so it must lie in 0..13; the callers here pass only 9 to 13.
    if (fonts[pixels] == nullptr) fonts[pixels] = MakeFont(pixels, true, true);
    return fonts[pixels];
}

}  // namespace

HWND MakeGameNameLabel(HWND parent) {
    HWND label = MakeControl(parent, L"STATIC", L"GameName",
                             WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, kGameNameId,
                             kLeft, kTop, kDesignWidth, kHeight);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(kDesignPixels)), FALSE);
    return label;
}

void SetGameName(HWND label, const std::string& title) {
    const std::wstring text = L"GameName=" + Widen(title);
    // 287 - 56 = 231 pixels from the label's left edge to the bevel.
    const int room = kBevelRight - kLeft;
    // Example: text 260 px wide at 13 px is measured again at 12, 11 and so on, until it is at
    // most 231 px or the size reaches 9.
    int pixels = kDesignPixels;
    while (TextWidth(FontOf(pixels), text) > room && pixels > kSmallestPixels) --pixels;
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(pixels)), FALSE);
    SetWindowTextW(label, text.c_str());
    // A short title keeps the 90-px design width; a long one stops at 231.
    const int width = std::clamp(TextWidth(FontOf(pixels), text), kDesignWidth, room);
    SetWindowPos(label, nullptr, 0, 0, width, kHeight, SWP_NOMOVE | SWP_NOZORDER);
    // A label that got narrower leaves its old text on the parent until the parent repaints.
    InvalidateRect(GetParent(label), nullptr, TRUE);
}
