// A window for the operations without any toolkit: it keeps what they show (log, bar, captions,
// labels, LED, buttons, timer) and answers their questions from queues, as a user would.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cartloom/ops/window.h"

namespace cartrig {

// The answer to one of the size dialogs: OK with the item the user checks (none: the one the
// dialog shows), or Cancel.
struct SizeAnswer {
    bool ok = true;
    std::optional<int> item;
};
inline SizeAnswer Ok(std::optional<int> item = std::nullopt) {
    return {true, item};
}
inline SizeAnswer Cancel() {
    return {false, std::nullopt};
}

class StandInWindow final : public OperationWindow {
  public:
    void LogLine(std::string_view line) override { log.emplace_back(line); }
    void SetProgress(std::uint16_t position) override;
    void SetProgressMaximum(std::uint16_t maximum) override { bar_maximum = maximum; }
    void SetCaption(StatusCaption caption, std::string_view text) override;
    void SetLabel(LinkLabel label, std::string_view text) override;
    void ShowLed(Led shown) override { led = shown; }
    void ShowOperationRunning(bool running) override;
    void EnableCartButtons(bool enabled) override;
    void EnableTimer(bool on) override { timer_on = on; }
    void SetTimerInterval(int milliseconds) override { timer_interval = milliseconds; }
    void PumpMessages() override;
    bool ChooseFile(FileDialog dialog, std::string* name) override;
    bool ConfirmErase() override;
    std::optional<int> AskBackupSize(std::optional<int> proposed, std::string_view title) override;
    std::optional<int> AskSaveDataSize(std::string_view title) override;

    // What the window shows.
    std::vector<std::string> log;
    std::vector<int> bar;  // every position the bar was set to, in order
    int bar_position = 0;
    int bar_maximum = 100;
    std::string operation_caption;  // Label2
    std::string seconds_caption;    // Label3
    std::map<LinkLabel, std::string> labels;
    Led led = Led::Off;
    // The nine buttons by name ("Write" ... "Exit"), as the window is first built.
    std::map<std::string, bool> enabled = {
        {"Write", false},   {"Info", false},       {"Erase", true},
        {"SaveData", true}, {"RestoreData", true}, {"Backup", true},
        {"Verify", false},  {"Stop", false},       {"Exit", true}};
    bool timer_on = false;
    int timer_interval = 1000;
    int pumps = 0;
    // Runs inside every pump, as a click or a tick handled there would.
    std::function<void()> on_pump;

    // The questions' answers, taken in order; a question with none queued is cancelled and noted
    // in `unexpected`.
    std::deque<std::optional<std::string>> files;  // a name typed into the file dialog, or cancel
    std::deque<bool> erase_answers;
    std::deque<SizeAnswer> backup_answers;
    std::deque<SizeAnswer> save_answers;
    // What the questions showed: the name a file dialog opened with, the title and the item a
    // size dialog showed.
    std::vector<std::string> file_dialog_names;
    std::vector<std::string> size_titles;
    std::vector<int> size_items_shown;
    std::vector<std::string> unexpected;
    // The radio groups' choices, kept from one question to the next as the dialogs keep them.
    int backup_item = 0;
    int save_item = 0;
};

}  // namespace cartrig
