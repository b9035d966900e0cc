// How the operations reach the window: the window program implements OperationWindow and
// installs it; the operations call the functions below, which do nothing without one. This
// keeps the operations free of any toolkit, so that each platform's window is only a view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cartloom/link/link.h"

// The two status captions below the progress bar.
enum class StatusCaption {
    Operation,  // Label2: what the running operation does
    Seconds,    // Label3: its elapsed seconds
};

// The window's two file dialogs, each remembering the last name chosen in it.
enum class FileDialog {
    Open,  // OpenDialog1: image and restore files
    Save,  // SaveDialog1: backup and save-data files
};

// The status LED: which of its four pictures shows (at most one), or none.
enum class Led { Off, Red, RedDark, Green, GreenDark };

class OperationWindow {
  public:
    virtual ~OperationWindow() = default;
    // Appends one line (UTF-8) to the log.
    virtual void LogLine(std::string_view line) = 0;
    virtual void SetProgress(std::uint16_t position) = 0;
    virtual void SetProgressMaximum(std::uint16_t maximum) = 0;
    virtual void SetCaption(StatusCaption caption, std::string_view text) = 0;
    // padr, ptype and fsize.
    virtual void SetLabel(LinkLabel label, std::string_view text) = 0;
    virtual void ShowLed(Led led) = 0;
    // While an operation runs every operation button and Exit are disabled and Stop enabled;
    // otherwise the reverse.
    virtual void ShowOperationRunning(bool running) = 0;
    // The idle poll's buttons: the seven cartridge buttons as given, Exit enabled, Stop disabled.
    virtual void EnableCartButtons(bool enabled) = 0;
    // Timer1 on or off, and its interval; a running timer restarts only when that changes.
    virtual void EnableTimer(bool on) = 0;
    virtual void SetTimerInterval(int milliseconds) = 0;
    // Processes every window message that is waiting and returns when none is left.
    virtual void PumpMessages() = 0;

    // The questions, each a modal dialog; the window's message loop runs while one is open.
    // Shows the dialog at `*name` (UTF-8; empty for none). true, with `*name` set to the chosen
    // file, when the user chose one.
    virtual bool ChooseFile(FileDialog dialog, std::string* name) = 0;
    // Erase_Dlg: true when the user confirmed the erase.
    virtual bool ConfirmErase() = 0;
    // BackupDataSizeDialog for the game `title` (UTF-8), with item `proposed` of "4M", "8M",
    // "16M", "32M" checked, or the last choice when there is no proposal. The item chosen, or
    // nothing when cancelled.
    virtual std::optional<int> AskBackupSize(std::optional<int> proposed,
                                             std::string_view title) = 0;
    // SaveDataSizeDialog for the game `title`, opening on the last choice: the item of "32K",
    // "64K", "128K" chosen, or nothing when cancelled.
    virtual std::optional<int> AskSaveDataSize(std::string_view title) = 0;
};

// Installs the window the operations report to (nullptr: none). It also becomes the pump that
// block programming calls between bytes and the receiver of the link's label captions.
void SetOperationWindow(OperationWindow* window);

void LogLine(std::string_view line);
void SetProgress(std::uint16_t position);
void SetProgressMaximum(std::uint16_t maximum);
void SetCaption(StatusCaption caption, std::string_view text);
void SetLabel(LinkLabel label, std::string_view text);
void ShowLed(Led led);
void ShowOperationRunning(bool running);
void EnableCartButtons(bool enabled);
void EnableTimer(bool on);
void SetTimerInterval(int milliseconds);
// The window's own pump; operations call PumpMessages (operation_state.h), which also notes when.
void ProcessWindowMessages();
// Without a window every question is answered as cancelled.
bool ChooseFile(FileDialog dialog, std::string* name);
bool ConfirmErase();
std::optional<int> AskBackupSize(std::optional<int> proposed, std::string_view title);
std::optional<int> AskSaveDataSize(std::string_view title);
