// The Write and Verify buttons.
#include "cartloom/link/link.h"
#include "cartloom/ops/erase_all.h"
#include "cartloom/ops/handlers.h"
#include "cartloom/ops/image_file.h"
#include "cartloom/ops/image_transfer.h"
#include "cartloom/ops/operation_state.h"
#include "cartloom/ops/window.h"

// The fit check and the erase each close the image file before returning. A failed transfer is
// logged and resets the progress bar, but the verify pass below still runs.
void WriteClick() {
    if (!FindLink()) return;
    if (!SelectImageFile(false, true)) return;
    if (!ImageFitsCart(0)) {
        CloseImageFile();
        return;
    }
    if (!EraseAllChips(false)) {
        CloseImageFile();
        return;
    }
    SetCaption(StatusCaption::Operation, "Transfering File...");
    if (TransferImage(false, 0)) {
        LogLine("File Transfer Completed");
    } else {
        SetProgress(0);
        LogLine("File Transfer Abort!!!");
    }
    CloseImageFile();
    // Verify runs only when the file can be selected again; EndOperation and the pump follow
    // whether or not it does.
    if (SelectImageFile(true, true)) VerifyImage(0);
    EndOperation();
    PumpMessages();
}

void VerifyClick() {
    if (!FindLink()) return;
    if (!SelectImageFile(false, true)) return;
    // Unlike Write, nothing is erased or transferred here; only the comparison runs.
    VerifyImage(0);
}
