// A captioned frame of radio buttons, one column, one of them checked.
#pragma once

#include <windows.h>

#include <initializer_list>

class TRadioGroup {
  public:
    TRadioGroup(HWND parent, const wchar_t* caption, std::initializer_list<const wchar_t*> items,
                int left, int top, int width, int height);
    // The checked item, or -1.
    int ItemIndex() const;
    void SetItemIndex(int index);

  private:
    HWND parent_;
    int count_ = 0;
};
