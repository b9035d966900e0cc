/*
 * Carries out the operations' report calls on TForm1's controls through form_. These calls cover
 * log lines, progress, captions, link labels, the LED, button states, the timer, file choice and
 * the size and erase dialogs. Every method reaches widgets through form_, so form_ must outlive
 * any call. The dialog methods use the objects Erase_Dlg, BackupDataSizeDialog and
 * SaveDataSizeDialog, which must exist when asked.
 */
#include "cartloom/app/operation_window.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QString>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVariant>

#include "cartloom/app/backup_data_size_dialog.h"
#include "cartloom/app/dialog_parts.h"
#include "cartloom/app/erase_dlg.h"
#include "cartloom/app/file_dialog.h"
#include "cartloom/app/form1.h"
#include "cartloom/app/save_data_size_dialog.h"

namespace {

// The explicit length means the view need not end in a null character.
QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void TOperationWindow::LogLine(std::string_view line) {
    // An empty document and one empty line look alike to the editor, so the log counts its own
    // lines: the first line goes into the editor's first block, every later one into a new block.
    QPlainTextEdit* memo = form_->Memo1;
    // A property not yet set reads as 0. On the first call, no block is inserted and the text
    // fills the editor's first block, and the count becomes 1. Every later call first inserts a
    // block.
    const int lines = memo->property("logLines").toInt();
    QTextCursor end(memo->document());
    end.movePosition(QTextCursor::End);
    if (lines > 0) end.insertBlock();
    end.insertText(FromUtf8(line));
    memo->setProperty("logLines", lines + 1);
    // Moving the editor's own cursor to the end and making it visible scrolls to the newest line.
    memo->setTextCursor(end);
    memo->ensureCursorVisible();
}

// QProgressBar ignores a value outside its range, so the maximum must be set before positions
// beyond the old one.
void TOperationWindow::SetProgress(std::uint16_t position) {
    form_->ProgressBar1->setValue(position);
}

void TOperationWindow::SetProgressMaximum(std::uint16_t maximum) {
    form_->ProgressBar1->setMaximum(maximum);
}

void TOperationWindow::SetCaption(StatusCaption caption, std::string_view text) {
    // Operation goes to Label2 under the progress bar; any other caption goes to Label3 beside it.
    QLabel* label = caption == StatusCaption::Operation ? form_->Label2 : form_->Label3;
    label->setText(FromUtf8(text));
}

void TOperationWindow::SetLabel(LinkLabel label, std::string_view text) {
    // Any label other than padr or ptype writes to fsize.
    QLabel* target = label == LinkLabel::padr    ? form_->padr
                     : label == LinkLabel::ptype ? form_->ptype
                                                 : form_->fsize;
    target->setText(FromUtf8(text));
}

void TOperationWindow::ShowLed(Led led) {
    // Each LED shows only for its own value, so a value matching none of the four hides them all.
    form_->LED_RED->setVisible(led == Led::Red);
    form_->LED_REDX->setVisible(led == Led::RedDark);
    form_->LED_GRN->setVisible(led == Led::Green);
    form_->LED_GRNX->setVisible(led == Led::GreenDark);
}

void TOperationWindow::ShowOperationRunning(bool running) {
    if (!running) {
        // Clicks made while the buttons were greyed, in a stretch that processed no messages,
        // are still waiting. Handled now, while the buttons are greyed still, they do nothing,
        // as they did nothing on the screen.
        QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
    }
    // Exit is greyed along with the cart buttons while running, and Stop is enabled exactly then.
    for (QToolButton* b : {form_->Write, form_->Verify, form_->Info, form_->Backup, form_->Erase,
                           form_->SaveData, form_->RestoreData, form_->Exit}) {
        b->setEnabled(!running);
    }
    form_->Stop->setEnabled(running);
}

void TOperationWindow::EnableCartButtons(bool enabled) {
    for (QToolButton* b : {form_->Write, form_->Verify, form_->Info, form_->Backup, form_->Erase,
                           form_->SaveData, form_->RestoreData}) {
        b->setEnabled(enabled);
    }
    // Whatever enabled is, Exit stays usable and Stop is greyed, since no operation is running.
    form_->Exit->setEnabled(true);
    form_->Stop->setEnabled(false);
}

void TOperationWindow::EnableTimer(bool on) {
    if (on) {
        form_->Timer1->start();
    } else {
        form_->Timer1->stop();
    }
}

void TOperationWindow::SetTimerInterval(int milliseconds) {
    // Changing a running timer's interval restarts it, so only a real change is made.
    if (form_->Timer1->interval() != milliseconds) form_->Timer1->setInterval(milliseconds);
}

void TOperationWindow::PumpMessages() {
    // AllEvents also delivers timer events, so Timer1Timer and queued clicks can run inside this
    // call.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool TOperationWindow::ChooseFile(FileDialog dialog, std::string* name) {
    TFileDialog* files = dialog == FileDialog::Open ? form_->OpenDialog1 : form_->SaveDialog1;
    QString chosen = QString::fromStdString(*name);
    // *name is the dialog's starting choice and is overwritten only when Execute returns true; on
    // cancel it is left as it was.
    if (!files->Execute(&chosen)) return false;
    *name = chosen.toStdString();
    return true;
}

bool TOperationWindow::ConfirmErase() {
    // Modal; only an accepted dialog counts as confirmation.
    return Erase_Dlg->exec() == QDialog::Accepted;
}

std::optional<int> TOperationWindow::AskBackupSize(std::optional<int> proposed,
                                                   std::string_view title) {
    TBackupDataSizeDialog* dialog = BackupDataSizeDialog;
    // Without a proposal, the list keeps whatever index it last held. The chosen index is returned
    // on accept, and std::nullopt on cancel.
    if (proposed) dialog->BackupDataSize->SetItemIndex(*proposed);
    SetGameName(dialog->GameName, std::string(title));
    if (dialog->exec() != QDialog::Accepted) return std::nullopt;
    return dialog->BackupDataSize->ItemIndex();
}

std::optional<int> TOperationWindow::AskSaveDataSize(std::string_view title) {
    TSaveDataSizeDialog* dialog = SaveDataSizeDialog;
    // As AskBackupSize, but with no index preselected.
    SetGameName(dialog->GameName, std::string(title));
    if (dialog->exec() != QDialog::Accepted) return std::nullopt;
    return dialog->SaveDataSize->ItemIndex();
}
