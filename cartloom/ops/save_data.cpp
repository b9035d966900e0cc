// The Save Data and Restore Data buttons.
#include <algorithm>
#include <optional>

#include "cartloom/link/flash.h"
#include "cartloom/link/link.h"
#include "cartloom/ops/dump_file.h"
#include "cartloom/ops/handlers.h"
#include "cartloom/ops/image_file.h"
#include "cartloom/ops/image_header.h"
#include "cartloom/ops/image_transfer.h"
#include "cartloom/ops/operation_state.h"
#include "cartloom/ops/save_area.h"
#include "cartloom/ops/window.h"

namespace {

// Blocks per item of the save data size dialog: 32K, 64K, 128K.
constexpr std::uint32_t kSaveAreaBlocks[] = {1, 2, 4};

// The restore file was loaded, but nothing is written.
void EndRefusedRestore() {
    CloseImageFile();
    EndOperation();
    PumpMessages();
}

}  // namespace

void SaveDataClick() {
    if (!FindLink()) return;
    if (ReadDataEnd()) {
        const std::optional<int> item = AskSaveDataSize(CartTitle);
        if (!item) {
            LogLine("Save Data Cancel");
        } else {
            SaveBlocks = kSaveAreaBlocks[std::clamp(*item, 0, 2)];
            // The size is taken from a read after the dialog: the cartridge may have changed.
            if (ReadDataEnd()) {
                ProgressTotal = SaveBlocks;
                ClampDataEnd();
                SaveDialog1FileName = DumpFileName(CartTitle);
                SaveBlocksToFile(DataBlocks - SaveBlocks);
            }
        }
    }
    EndOperation();
    PumpMessages();
}

void RestoreDataClick() {
    if (!FindLink()) return;
    if (!SelectImageFile(false, false)) return;
    if (!ReadDataEnd()) return EndRefusedRestore();
    ClampDataEnd();
    const std::uint32_t end = DataBlocks * kBlockBytes;
    // A longer file would start below address 0: refused before anything is erased.
    if (!RestoreFileFits(end)) return EndRefusedRestore();
    const std::uint32_t start = end - static_cast<std::uint32_t>(ImageSize);

    BeginOperation();
    SetCaption(StatusCaption::Operation, "Erase Save Data Area...");
    PumpMessages();
    if (!EraseSaveArea(start, end)) {
        SetProgress(0);
        LogLine("Erase Data Error!!!");
        CloseImageFile();
        EndOperation();
        PumpMessages();
        return;
    }

    SetCaption(StatusCaption::Operation, "Save Data Writing...");
    if (TransferImage(false, RestoreBaseBlock())) {
        LogLine("Save Data Write Completed");
    } else {
        SetProgress(0);
        LogLine("Save Data Write Abort!!!");
    }
    CloseImageFile();
    // The reload takes the file's length anew; a file that grew meanwhile is not verified at
    // blocks below 0.
    if (SelectImageFile(true, true)) {
        if (RestoreFileFits(end)) {
            VerifyImage(RestoreBaseBlock());
        } else {
            CloseImageFile();
        }
    }
    EndOperation();
    PumpMessages();
}
