// The Info, Erase and Backup buttons.
#include <optional>
#include <string>

#include "cartloom/link/detect.h"
#include "cartloom/link/flash.h"
#include "cartloom/link/link.h"
#include "cartloom/ops/dump_file.h"
#include "cartloom/ops/erase_all.h"
#include "cartloom/ops/handlers.h"
#include "cartloom/ops/image_header.h"
#include "cartloom/ops/link_check.h"
#include "cartloom/ops/operation_state.h"
#include "cartloom/ops/window.h"

namespace {

// Backup sizes in blocks, one per item of the backup size dialog: 4, 8, 16 and 32 Mbit.
constexpr std::uint32_t kBackupBlocks[] = {16, 32, 64, 128};

// The item that proposes `blocks`, if any.
std::optional<int> BackupItemFor(std::uint32_t blocks) {
    for (int i = 0; i < 4; ++i) {
        if (kBackupBlocks[i] == blocks) return i;
    }
    return std::nullopt;
}

// After ReadCartHeader returned 0: true when that was because the first page holds no game
// header (it is still in BlockBuffer, since no size probe ran), false when only the cartridge
// size was unknown.
bool CartHeaderMissing() {
    return ClassifyHeader(kPageBytes) != HeaderMarker;
}

void CancelBackup() {
    LogLine("Backup Cancel!!!");
    EndOperation();
    PumpMessages();
}

}  // namespace

void InfoClick() {
    if (!FindLink()) return;
    BeginOperation();
    const std::uint32_t n = ReadCartHeader();
    if (n / 4 != 0) LogLine(std::to_string(n / 4) + "M " + CartCaption + " Cart found");
    EndOperation();
}

void EraseClick() {
    if (!FindLink()) return;
    if (ConfirmErase()) {
        EraseAllChips(true);
    } else {
        LogLine("Erase All Data Cancel");
    }
    EndOperation();
    PumpMessages();
}

void BackupClick() {
    if (!FindLink()) return;
    const std::uint32_t n = ReadCartHeader();
    if (!LinkAnswered) return CancelBackup();
    const bool header_missing = n == 0 && CartHeaderMissing();
    // No game header, and no cartridge that answers either: there is nothing to back up, and
    // a file of what an empty slot reads would pass its own verify.
    if (header_missing && DetectCart() == 0) return CancelBackup();
    std::optional<int> proposed;
    if (n != 0) {
        proposed = BackupItemFor(n);
    } else if (header_missing) {
        // Nothing tells how much of the flash a game uses: propose the whole cartridge, so a
        // backup taken as proposed loses nothing. With no size known the last choice stays.
        proposed = BackupItemFor(CartSize / kBlockBytes);
    }
    const std::optional<int> item = AskBackupSize(proposed, CartTitle);
    if (!item) return CancelBackup();
    const std::uint32_t blocks = *item >= 0 && *item < 3 ? kBackupBlocks[*item] : 128;
    LogLine(std::to_string(blocks / 4) + "M " + CartCaption);
    ProgressTotal = blocks;
    // Without a header the title is whatever the first bytes hold: no name to propose.
    SaveDialog1FileName = header_missing ? std::string() : DumpFileName(CartTitle);
    SaveBlocksToFile(0);
}
