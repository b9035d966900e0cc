/*
 * Forwards the operations' calls to the single OperationWindow that is installed, which is kept in
 * a file-level pointer and read on every call. With none installed, each call does nothing and
 * each question comes back as cancelled (false or nothing). Installing a window also makes it the
 * block-programming pump and the receiver of the link's label captions. Clearing it clears both.
 */
#include "cartloom/ops/window.h"

#include "cartloom/link/flash.h"
#include "cartloom/ops/operation_state.h"

namespace {

// The installed window, or nullptr. Every function below reads it at call time, so installing or
// clearing it takes effect on the next call.
OperationWindow* window = nullptr;

}  // namespace

void SetOperationWindow(OperationWindow* w) {
    window = w;
    // The pump and the caption observer follow the window: both are set when a window comes in and
    // both are cleared when it goes.
    SetProgramPump(w != nullptr ? PumpMessagesWhenDue : std::function<void()>{});
    if (w != nullptr) {
        // Link captions go through the free SetLabel below, which checks for a window again on
        // each caption.
        SetLinkCaptionObserver(
            [](LinkLabel label, const std::string& text) { SetLabel(label, text); });
    } else {
        SetLinkCaptionObserver(nullptr);
    }
}

void LogLine(std::string_view line) {
    if (window != nullptr) window->LogLine(line);
}

void SetProgress(std::uint16_t position) {
    if (window != nullptr) window->SetProgress(position);
}

void SetProgressMaximum(std::uint16_t maximum) {
    if (window != nullptr) window->SetProgressMaximum(maximum);
}

void SetCaption(StatusCaption caption, std::string_view text) {
    if (window != nullptr) window->SetCaption(caption, text);
}

void SetLabel(LinkLabel label, std::string_view text) {
    if (window != nullptr) window->SetLabel(label, text);
}

void ShowLed(Led led) {
    if (window != nullptr) window->ShowLed(led);
}

void ShowOperationRunning(bool running) {
    if (window != nullptr) window->ShowOperationRunning(running);
}

void EnableCartButtons(bool enabled) {
    if (window != nullptr) window->EnableCartButtons(enabled);
}

void EnableTimer(bool on) {
    if (window != nullptr) window->EnableTimer(on);
}

void SetTimerInterval(int milliseconds) {
    if (window != nullptr) window->SetTimerInterval(milliseconds);
}

void ProcessWindowMessages() {
    if (window != nullptr) window->PumpMessages();
}

bool ChooseFile(FileDialog dialog, std::string* name) {
    // Short-circuits: without a window no dialog shows and `*name` is left as it was.
    return window != nullptr && window->ChooseFile(dialog, name);
}

bool ConfirmErase() {
    return window != nullptr && window->ConfirmErase();
}

std::optional<int> AskBackupSize(std::optional<int> proposed, std::string_view title) {
    // No window means the same answer as a cancelled dialog.
    if (window == nullptr) return std::nullopt;
    return window->AskBackupSize(proposed, title);
}

std::optional<int> AskSaveDataSize(std::string_view title) {
    if (window == nullptr) return std::nullopt;
    return window->AskSaveDataSize(title);
}
