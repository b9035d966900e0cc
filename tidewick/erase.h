// Erasing one sector or one chip, each with a bounded wait: the writes of an update need
// erases of their own size.
#pragma once

#include <cstdint>

namespace tidewick {

// The sector erase of the JEDEC set for the sector that holds `address`, or the chip erase of
// the chip that holds it, then the wait, reading the status at `address`: DQ7 reads 1 once the
// erase is done; DQ5 set while DQ7 still reads 0 means the chip gave up; EraseReadLimit status
// reads end it too. A done that the linker does not confirm (a silent linker reads 0xFF) is a
// failure. Returns 0, or 1 with ErrorOccurred set; the caller asks CheckLinker which it was.
int EraseSectorAt(std::uint32_t address);
int EraseChipAt(std::uint32_t address);

}  // namespace tidewick
