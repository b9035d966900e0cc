#include "cartloom/win32/radio_group.h"

#include "cartloom/win32/control_ids.h"
#include "cartloom/win32/controls.h"

namespace {

// Where the items sit in the frame: below its caption, spread evenly over its height.
constexpr int kCaptionHeight = 16;
constexpr int kIndent = 8;
constexpr int kItemHeight = 17;

}  // namespace

TRadioGroup::TRadioGroup(HWND parent, const wchar_t* caption,
                         std::initializer_list<const wchar_t*> items, int left, int top, int width,
                         int height)
    : parent_(parent), count_(static_cast<int>(items.size())) {
    MakeControl(parent, L"BUTTON", caption, WS_VISIBLE | BS_GROUPBOX, kRadioGroupId, left, top,
                width, height);
    const int row = (height - kCaptionHeight - 4) / count_;
    int i = 0;
    for (const wchar_t* item : items) {
        // The radio buttons are the dialog's own children, so that their group and the arrow
        // keys work as in any dialog; the first one starts the group.
        const DWORD style = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0);
        MakeControl(parent, L"BUTTON", item, style, kFirstRadioId + i, left + kIndent,
                    top + kCaptionHeight + i * row + (row - kItemHeight) / 2, width - 2 * kIndent,
                    kItemHeight);
        ++i;
    }
    SetItemIndex(0);
}

int TRadioGroup::ItemIndex() const {
    for (int i = 0; i < count_; ++i) {
        if (IsDlgButtonChecked(parent_, kFirstRadioId + i) == BST_CHECKED) return i;
    }
    return -1;
}

void TRadioGroup::SetItemIndex(int index) {
    if (index < 0 || index >= count_) return;
    CheckRadioButton(parent_, kFirstRadioId, kFirstRadioId + count_ - 1, kFirstRadioId + index);
}
