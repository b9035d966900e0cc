// SaveDataSizeDialog: the size of the save-data area, 32, 64 or 128 KB; it opens with the
// user's last choice.
#pragma once

#include <memory>

#include "cartloom/win32/dialog_box.h"
#include "cartloom/win32/radio_group.h"

class TSaveDataSizeDialog final : public TDialogBox {
  public:
    TSaveDataSizeDialog();
    HWND GameName = nullptr;
    std::unique_ptr<TRadioGroup> SaveDataSize;

  protected:
    COLORREF TextColour(HWND control) const override;
};

extern TSaveDataSizeDialog* SaveDataSizeDialog;
