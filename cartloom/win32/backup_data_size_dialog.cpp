/*
 * Builds the backup-size dialog on TDialogBox. It has a bevel, the game-name label, OK stacked
 * over Cancel at x 300, and a four-item radio group for 4M to 32M. Through the TextColour hook,
 * the game-name label is drawn dark red while every other static keeps the usual colour.
 */
#include "cartloom/win32/backup_data_size_dialog.h"

#include "cartloom/win32/game_name.h"

TBackupDataSizeDialog* BackupDataSizeDialog = nullptr;

TBackupDataSizeDialog::TBackupDataSizeDialog() : TDialogBox(L"Backup Data Size Dialog", 384, 179) {
    MakeBevel(8, 8, 281, 161);
    GameName = MakeGameNameLabel(Handle());
    MakeButtons(300, 8, 300, 38);
    BackupDataSize = std::make_unique<TRadioGroup>(
        Handle(), L"Override Autodect Data Size",
        std::initializer_list<const wchar_t*>{L"4M", L"8M", L"16M", L"32M"}, 51, 37, 185, 105);
}

COLORREF TBackupDataSizeDialog::TextColour(HWND control) const {
    return control == GameName ? RGB(0x80, 0x00, 0x00) : CLR_INVALID;
}
