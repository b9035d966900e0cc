/*
 * Registers the dialog class and creates the three dialogs, then destroys them in the reverse
 * order and sets each global back to nullptr. Form1 must already exist, because each dialog's
 * constructor creates its window owned by Form1.
 */
#include "cartloom/win32/dialogs.h"

#include "cartloom/win32/backup_data_size_dialog.h"
#include "cartloom/win32/erase_dlg.h"
#include "cartloom/win32/save_data_size_dialog.h"

void CreateDialogs() {
    RegisterDialogClass();
    Erase_Dlg = new TErase_Dlg;
    BackupDataSizeDialog = new TBackupDataSizeDialog;
    SaveDataSizeDialog = new TSaveDataSizeDialog;
}

void DestroyDialogs() {
    delete SaveDataSizeDialog;
    delete BackupDataSizeDialog;
    delete Erase_Dlg;
    SaveDataSizeDialog = nullptr;
    BackupDataSizeDialog = nullptr;
    Erase_Dlg = nullptr;
}
