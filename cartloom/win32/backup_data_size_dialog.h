// BackupDataSizeDialog: the size of a full backup, proposed from the cartridge's header.
#pragma once

#include <memory>

#include "cartloom/win32/dialog_box.h"
#include "cartloom/win32/radio_group.h"

class TBackupDataSizeDialog final : public TDialogBox {
  public:
    TBackupDataSizeDialog();
    HWND GameName = nullptr;
    std::unique_ptr<TRadioGroup> BackupDataSize;

  protected:
    COLORREF TextColour(HWND control) const override;
};

extern TBackupDataSizeDialog* BackupDataSizeDialog;
