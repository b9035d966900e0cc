// The child-window identifiers of Form1 and the three dialogs: the window routes WM_COMMAND by
// them, and a test program that reads the window from outside (WM_GETTEXT) finds controls by
// them too.
#pragma once

enum ControlId : int {
    // Form1
    kWriteId = 101,
    kInfoId,
    kEraseId,
    kSaveDataId,
    kRestoreDataId,
    kBackupId,
    kVerifyId,
    kStopId,
    kExitId,
    kPadrId,
    kPtypeId,
    kFsizeId,
    kLedRedId,
    kLedRedxId,
    kLedGrnId,
    kLedGrnxId,
    kMemo1Id,
    kProgressBar1Id,
    kLabel3Id,
    kLabel2Id,
    // the dialogs; OKBtn and CancelBtn are IDOK and IDCANCEL, so that Enter and Escape work
    kBevel1Id = 201,
    kLabel1Id,
    kGameNameId,
    kRadioGroupId,
    kFirstRadioId = 210,  // the radio group's items, in order
};

// The window classes, which the test program also looks for.
inline constexpr wchar_t kForm1Class[] = L"TForm1";
inline constexpr wchar_t kApplicationClass[] = L"TApplication";
inline constexpr wchar_t kDialogClass[] = L"TCartloomDialog";
