/*
 * Carries out the operations' window interface on Form1's controls: each call becomes messages to
 * one of the form's windows, or shows one of the global dialogs and reads back its choice. The
 * object holds only the form pointer and the count of logged lines; all other state lives in the
 * controls. main makes the dialogs with CreateDialogs before the form is shown and destroys them
 * after the message loop, so the Confirm and Ask calls rely on that order.
 */
#include "cartloom/win32/operation_window.h"

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "cartloom/ops/wide_text.h"
#include "cartloom/win32/backup_data_size_dialog.h"
#include "cartloom/win32/erase_dlg.h"
#include "cartloom/win32/file_dialog.h"
#include "cartloom/win32/form1.h"
#include "cartloom/win32/game_name.h"
#include "cartloom/win32/message_pump.h"
#include "cartloom/win32/save_data_size_dialog.h"

namespace {

void SetText(HWND control, std::string_view text) {
    SetWindowTextW(control, Widen(std::string(text)).c_str());
}

void Enable(HWND control, bool enabled) {
    EnableWindow(control, enabled ? TRUE : FALSE);
}

}  // namespace

void TOperationWindow::LogLine(std::string_view line) {
    // Every line but the first goes after a line break of its own: an empty log and one empty
    // line would otherwise look alike.
    std::wstring text = log_lines_ > 0 ? L"\r\n" : L"";
    text += Widen(std::string(line));
    HWND memo = form_->Memo1;
    // Selecting the empty range at the end turns EM_REPLACESEL into an append: with 42 characters
    // present, the selection is 42..42 and nothing already there is rewritten.
    const LRESULT end = SendMessageW(memo, WM_GETTEXTLENGTH, 0, 0);
    SendMessageW(memo, EM_SETSEL, static_cast<WPARAM>(end), end);
    // FALSE: the appended text cannot be undone from the edit control.
    SendMessageW(memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(memo, EM_SCROLLCARET, 0, 0);
    ++log_lines_;
}

void TOperationWindow::SetProgress(std::uint16_t position) {
    SendMessageW(form_->ProgressBar1, PBM_SETPOS, position, 0);
}

void TOperationWindow::SetProgressMaximum(std::uint16_t maximum) {
    // The low end is always 0, so the bar runs from 0 to a maximum of at most 65535.
    SendMessageW(form_->ProgressBar1, PBM_SETRANGE32, 0, maximum);
}

void TOperationWindow::SetCaption(StatusCaption caption, std::string_view text) {
    // Every caption other than Operation goes to Label3.
    SetText(caption == StatusCaption::Operation ? form_->Label2 : form_->Label3, text);
}

void TOperationWindow::SetLabel(LinkLabel label, std::string_view text) {
    // Any label other than padr and ptype goes to fsize.
    HWND target = label == LinkLabel::padr    ? form_->padr
                  : label == LinkLabel::ptype ? form_->ptype
                                              : form_->fsize;
    SetText(target, text);
}

void TOperationWindow::ShowLed(Led led) {
    // Each LED picture is shown only when led names it, so at most one is visible.
    ShowWindow(form_->LED_RED, led == Led::Red ? SW_SHOW : SW_HIDE);
    ShowWindow(form_->LED_REDX, led == Led::RedDark ? SW_SHOW : SW_HIDE);
    ShowWindow(form_->LED_GRN, led == Led::Green ? SW_SHOW : SW_HIDE);
    ShowWindow(form_->LED_GRNX, led == Led::GreenDark ? SW_SHOW : SW_HIDE);
}

void TOperationWindow::ShowOperationRunning(bool running) {
    // Clicks and keys made while the buttons were greyed, in a stretch that processed no
    // messages, are still waiting. Dropped now, while the buttons are greyed still, they do
    // nothing, as they did nothing on the screen.
    if (!running) DiscardWaitingInput();
    for (HWND b : {form_->Write, form_->Verify, form_->Info, form_->Backup, form_->Erase,
                   form_->SaveData, form_->RestoreData, form_->Exit}) {
        Enable(b, !running);
    }
    // Stop is always the opposite of the other buttons.
    Enable(form_->Stop, running);
}

void TOperationWindow::EnableCartButtons(bool enabled) {
    // Exit is left out of the loop: it is enabled, and Stop disabled, whatever enabled says.
    for (HWND b : {form_->Write, form_->Verify, form_->Info, form_->Backup, form_->Erase,
                   form_->SaveData, form_->RestoreData}) {
        Enable(b, enabled);
    }
    Enable(form_->Exit, true);
    Enable(form_->Stop, false);
}

void TOperationWindow::EnableTimer(bool on) {
    form_->EnableTimer1(on);
}

void TOperationWindow::SetTimerInterval(int milliseconds) {
    form_->SetTimer1Interval(milliseconds);
}

void TOperationWindow::PumpMessages() {
    ::PumpWaitingMessages();
}

bool TOperationWindow::ChooseFile(FileDialog dialog, std::string* name) {
    // Execute fills name only as the dialog decides; the result says whether a file was chosen.
    TFileDialog& files = dialog == FileDialog::Open ? *form_->OpenDialog1 : *form_->SaveDialog1;
    return files.Execute(name);
}

bool TOperationWindow::ConfirmErase() {
    return Erase_Dlg->ShowModal();
}

std::optional<int> TOperationWindow::AskBackupSize(std::optional<int> proposed,
                                                   std::string_view title) {
    TBackupDataSizeDialog* dialog = BackupDataSizeDialog;
    // SetItemIndex ignores an index outside the items, so an unusable proposal leaves the previous
    // choice checked.
    if (proposed) dialog->BackupDataSize->SetItemIndex(*proposed);
    SetGameName(dialog->GameName, std::string(title));
    if (!dialog->ShowModal()) return std::nullopt;
    return dialog->BackupDataSize->ItemIndex();
}

std::optional<int> TOperationWindow::AskSaveDataSize(std::string_view title) {
    // No index is set here, so the radio buttons open as the last ShowModal left them.
    TSaveDataSizeDialog* dialog = SaveDataSizeDialog;
    SetGameName(dialog->GameName, std::string(title));
    if (!dialog->ShowModal()) return std::nullopt;
    return dialog->SaveDataSize->ItemIndex();
}
