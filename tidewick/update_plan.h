// What an update must do to bring a cartridge from what it holds to what a write would leave,
// decided per erase sector from one read of the whole cartridge, and the time model that
// chooses between sector erases and a chip erase.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tidewick/sector_map.h"

namespace tidewick {

// Real-hardware time model: one port access in EPP mode takes about a microsecond (the EPP
// handshake of an ISA-speed port); typical erase times of a JEDEC 16 Mbit part's datasheet.
inline constexpr double kPortAccessSeconds = 1e-6;
inline constexpr double kChipEraseSeconds = 25.0;
inline constexpr double kSectorEraseSeconds = 1.0;
// What one byte costs to program through the link: four command cycles of 14 port accesses
// (an address load and a data write each) and about three status reads of two.
inline constexpr double kProgramByteSeconds = 62 * kPortAccessSeconds;

struct SectorWork {
    Sector sector;
    bool erase = false;  // by a sector erase, or by its chip's erase
    // Bytes to program once the erase (if any) is done: those that differ from what the sector
    // will then hold and are not 0xFF.
    std::uint32_t program_bytes = 0;
    std::uint32_t unchanged_bytes = 0;  // already held what they must hold
    bool touched() const { return erase || program_bytes != 0; }
};

struct UpdatePlan {
    std::vector<SectorWork> sectors;  // every sector of the cartridge, in address order
    std::vector<bool> chip_erase;     // per chip: one chip erase instead of its sector erases
};

struct UpdateTotals {
    std::uint32_t sectors_erased = 0;
    std::uint64_t bytes_programmed = 0;
    std::uint64_t bytes_unchanged = 0;
};

// The plan's sectors below `end` added up.
UpdateTotals SumUpdate(const UpdatePlan& plan, std::uint32_t end);

// `have` is the whole cartridge as read, `want` what it must hold (the image, then 0xFF), both
// as long as the cartridge. A sector needs an erase when some byte must go from 0 to 1. A chip
// is erased whole instead when the time model says that is faster: one chip erase against its
// sector erases, counting the bytes of the sectors that needed none which it would then have to
// program again. Where every sector needs an erase, that is one chip erase against them all.
UpdatePlan PlanUpdate(std::span<const std::uint8_t> have, std::span<const std::uint8_t> want);

// Whether the byte at `offset` is programmed: what it holds after the planned erase differs
// from what it must hold (never 0xFF, the erased value).
inline bool MustProgram(std::uint8_t have, std::uint8_t want, bool erased) {
    return (erased ? 0xFF : have) != want;
}

}  // namespace tidewick
