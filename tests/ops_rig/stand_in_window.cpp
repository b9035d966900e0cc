#include "tests/ops_rig/stand_in_window.h"

namespace cartrig {
namespace {

// These are the seven cartridge buttons; Exit and Stop are set separately.
const char* const kCartButtons[] = {"Write", "Verify",   "Info",       "Backup",
                                    "Erase", "SaveData", "RestoreData"};

template <typename T>
bool Take(std::deque<T>& queue, T* answer) {
    // An empty queue leaves *answer untouched, so the caller's default stands.
    if (queue.empty()) return false;
    *answer = std::move(queue.front());
    queue.pop_front();
    return true;
}

}  // namespace

void StandInWindow::SetProgress(std::uint16_t position) {
    bar_position = position;
    // bar keeps every position in order, while bar_position holds only the last.
    bar.push_back(position);
}

void StandInWindow::SetCaption(StatusCaption caption, std::string_view text) {
    (caption == StatusCaption::Operation ? operation_caption : seconds_caption) = text;
}

void StandInWindow::SetLabel(LinkLabel label, std::string_view text) {
    labels[label] = text;
}

void StandInWindow::ShowOperationRunning(bool running) {
    // While running, the cartridge buttons and Exit are off and Stop is on.
    for (const char* b : kCartButtons) enabled[b] = !running;
    enabled["Exit"] = !running;
    enabled["Stop"] = running;
}

void StandInWindow::EnableCartButtons(bool on) {
    for (const char* b : kCartButtons) enabled[b] = on;
    // Exit is left on and Stop off whatever `on` is.
    enabled["Exit"] = true;
    enabled["Stop"] = false;
}

void StandInWindow::PumpMessages() {
    ++pumps;
    if (on_pump) on_pump();
}

bool StandInWindow::ChooseFile(FileDialog dialog, std::string* name) {
    // The name is recorded before the answer replaces it.
    file_dialog_names.push_back(*name);
    std::optional<std::string> answer;
    if (!Take(files, &answer)) {
        unexpected.push_back(dialog == FileDialog::Open ? "open dialog" : "save dialog");
        return false;
    }
    // A queued nullopt is a cancelled dialog and leaves *name unchanged.
    if (!answer) return false;
    *name = *answer;
    return true;
}

bool StandInWindow::ConfirmErase() {
    bool answer = false;
    // With nothing queued, the erase is declined.
    if (!Take(erase_answers, &answer)) unexpected.push_back("Erase Dialog");
    return answer;
}

std::optional<int> StandInWindow::AskBackupSize(std::optional<int> proposed,
                                                std::string_view title) {
    // A proposed item replaces the remembered one before the dialog shows it.
    if (proposed) backup_item = *proposed;
    size_titles.emplace_back(title);
    size_items_shown.push_back(backup_item);
    SizeAnswer answer = Cancel();
    if (!Take(backup_answers, &answer)) unexpected.push_back("Backup Data Size Dialog");
    // The item is kept even on Cancel. With backup_item 2, Ok(3) returns 3, while Cancel with item
    // 1 returns nullopt but makes the next dialog show 1.
    if (answer.item) backup_item = *answer.item;
    if (!answer.ok) return std::nullopt;
    return backup_item;
}

std::optional<int> StandInWindow::AskSaveDataSize(std::string_view title) {
    size_titles.emplace_back(title);
    size_items_shown.push_back(save_item);
    SizeAnswer answer = Cancel();
    if (!Take(save_answers, &answer)) unexpected.push_back("Save Data Size Dialog");
    if (answer.item) save_item = *answer.item;
    if (!answer.ok) return std::nullopt;
    return save_item;
}

}  // namespace cartrig
