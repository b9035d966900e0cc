// The main window as the operations see it: the log, the progress bar, the captions and labels,
// the LED, the buttons, Timer1, the message pump, the file dialogs of Form1 and the three dialogs.
#pragma once

#include "cartloom/ops/window.h"

class TForm1;

class TOperationWindow final : public OperationWindow {
  public:
    explicit TOperationWindow(TForm1* form) : form_(form) {}

    void LogLine(std::string_view line) override;
    void SetProgress(std::uint16_t position) override;
    void SetProgressMaximum(std::uint16_t maximum) override;
    void SetCaption(StatusCaption caption, std::string_view text) override;
    void SetLabel(LinkLabel label, std::string_view text) override;
    void ShowLed(Led led) override;
    void ShowOperationRunning(bool running) override;
    void EnableCartButtons(bool enabled) override;
    void EnableTimer(bool on) override;
    void SetTimerInterval(int milliseconds) override;
    void PumpMessages() override;
    bool ChooseFile(FileDialog dialog, std::string* name) override;
    bool ConfirmErase() override;
    std::optional<int> AskBackupSize(std::optional<int> proposed, std::string_view title) override;
    std::optional<int> AskSaveDataSize(std::string_view title) override;

  private:
    TForm1* form_;
    int log_lines_ = 0;
};
