/*
 * Builds the save-data size dialog: a bevel, the maroon GameName label, buttons and a radio group
 * whose items 0 to 2 are 32K, 64K and 128K.
 */
#include "cartloom/win32/save_data_size_dialog.h"

#include "cartloom/win32/game_name.h"

TSaveDataSizeDialog* SaveDataSizeDialog = nullptr;

TSaveDataSizeDialog::TSaveDataSizeDialog() : TDialogBox(L"Save Data Size Dialog", 384, 179) {
    MakeBevel(8, 8, 281, 161);
    GameName = MakeGameNameLabel(Handle());
    MakeButtons(300, 8, 300, 38);
    SaveDataSize = std::make_unique<TRadioGroup>(
        Handle(), L"Save Data Size", std::initializer_list<const wchar_t*>{L"32K", L"64K", L"128K"},
        51, 37, 185, 105);
}

COLORREF TSaveDataSizeDialog::TextColour(HWND control) const {
    // Every other control gets CLR_INVALID.
    return control == GameName ? RGB(0x80, 0x00, 0x00) : CLR_INVALID;
}
