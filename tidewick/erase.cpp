#include "tidewick/erase.h"

#include "tidewick/link.h"
#include "tidewick/settings.h"

namespace tidewick {
namespace {

constexpr std::uint32_t kUnlock1 = 0x5555;
constexpr std::uint32_t kUnlock2 = 0x2AAA;
constexpr std::uint8_t kDq7 = 0x80;
constexpr std::uint8_t kDq5 = 0x20;

void Command(std::uint32_t address, std::uint8_t value) {
    SetAddress(address, false);
    WriteData(value);
}

// The five cycles both erases begin with.
void EraseSetup(std::uint32_t chip_base) {
    Command(chip_base + kUnlock1, 0xAA);
    Command(chip_base + kUnlock2, 0x55);
    Command(chip_base + kUnlock1, 0x80);
    Command(chip_base + kUnlock1, 0xAA);
    Command(chip_base + kUnlock2, 0x55);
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
    Command(address, 0x30);
    return WaitForErase();
}

int EraseChipAt(std::uint32_t address) {
    const std::uint32_t chip_base = address & kChip2Base;
    EraseSetup(chip_base);
    Command(chip_base + kUnlock1, 0x10);
    // Loading another address of the same chip writes nothing to the flash.
    SetAddress(address, false);
    return WaitForErase();
}

}  // namespace tidewick
