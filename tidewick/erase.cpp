#include "tidewick/erase.h"

#include "tidewick/flash_commands.h"
#include "tidewick/link.h"
#include "tidewick/settings.h"

namespace tidewick {
namespace {

// The five cycles both erases begin with.
void EraseSetup(std::uint32_t chip_base) {
    Unlock(chip_base);
    Command(chip_base + kUnlockAddr1, kCmdEraseSetup);
    Unlock(chip_base);
}

// The linker holds an address of the chip being erased, not sequential. DQ7 reads 0 until the
// erase is done.
int WaitForErase() {
    for (std::uint32_t reads = 1;; ++reads) {
        const std::uint8_t r = ReadData();
        if (r & kDq7) break;
        if (r & kDq5) {
            // The limit may have passed just as the erase finished.
            if (ReadData() & kDq7) break;
            return Failed();
        }
        if (reads >= EraseReadLimit) return Failed();
    }
    if (CheckLinker() != 0) return Failed();
    return 0;
}

}  // namespace

int EraseSectorAt(std::uint32_t address) {
    const std::uint32_t chip_base = address & kChip2Base;
    EraseSetup(chip_base);
    Command(address, kCmdSectorErase);
    return WaitForErase();
}

int EraseChipAt(std::uint32_t address) {
    const std::uint32_t chip_base = address & kChip2Base;
    EraseSetup(chip_base);
    Command(chip_base + kUnlockAddr1, kCmdChipErase);
    // Loading another address of the same chip writes nothing to the flash.
    SetAddress(address, false);
    return WaitForErase();
}

}  // namespace tidewick
