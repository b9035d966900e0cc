/*
 * Turns one read of the cartridge and what it must hold into a per-sector plan, then adds it up.
 * PlanUpdate works in three passes: it marks the sectors that need an erase, chooses per chip
 * between those sector erases and one chip erase, then counts each sector's bytes to program and
 * unchanged against the erase it will get. SumUpdate totals the sectors below the end it is given.
 */
#include "tidewick/update_plan.h"

namespace tidewick {

UpdatePlan PlanUpdate(std::span<const std::uint8_t> have, std::span<const std::uint8_t> want) {
    UpdatePlan plan;
    const auto size = static_cast<std::uint32_t>(want.size());
    for (const Sector& s : CartridgeSectors(size)) {
        SectorWork work{s};
        for (std::uint32_t a = s.start; a < s.start + s.size; ++a) {
            // A 1 bit in want that have lacks forces an erase: have 0x0F, want 0x1F gives 0x0F,
            // not 0x1F.
            if ((have[a] & want[a]) != want[a]) {
                work.erase = true;
                break;
            }
        }
        plan.sectors.push_back(work);
    }

    const std::uint32_t chips = (size + kChipSize - 1) / kChipSize;
    plan.chip_erase.assign(chips, false);
    for (std::uint32_t chip = 0; chip < chips; ++chip) {
        std::uint32_t sector_erases = 0;
        std::uint64_t again = 0;  // right already, but cleared by a chip erase
        for (const SectorWork& w : plan.sectors) {
            if (w.sector.start / kChipSize != chip) continue;
            if (w.erase) {
                ++sector_erases;
                continue;
            }
            for (std::uint32_t a = w.sector.start; a < w.sector.start + w.sector.size; ++a) {
                // Bytes that must be 0xFF come back from the erase by themselves, so only the
                // others would be programmed again.
                if (want[a] != 0xFF && have[a] == want[a]) ++again;
            }
        }
        const double by_sectors = sector_erases * kSectorEraseSeconds;
        const double by_chip = kChipEraseSeconds + static_cast<double>(again) * kProgramByteSeconds;
        // With 30 sector erases, 30 s against 25 s plus 62 µs a byte: the chip erase wins while
        // fewer than about 80,600 bytes must be redone.
        plan.chip_erase[chip] = sector_erases != 0 && by_chip < by_sectors;
    }

    for (SectorWork& w : plan.sectors) {
        // A chip erase clears every sector of its chip, so their bytes are then counted against
        // 0xFF.
        w.erase = w.erase || plan.chip_erase[w.sector.start / kChipSize];
        for (std::uint32_t a = w.sector.start; a < w.sector.start + w.sector.size; ++a) {
            if (MustProgram(have[a], want[a], w.erase)) ++w.program_bytes;
            if (have[a] == want[a]) ++w.unchanged_bytes;
        }
    }
    return plan;
}

UpdateTotals SumUpdate(const UpdatePlan& plan, std::uint32_t end) {
    UpdateTotals totals;
    for (const SectorWork& w : plan.sectors) {
        // Sectors are in address order, so the first at or past end ends the sum.
        if (w.sector.start >= end) break;
        if (w.erase) ++totals.sectors_erased;
        totals.bytes_programmed += w.program_bytes;
        totals.bytes_unchanged += w.unchanged_bytes;
    }
    return totals;
}

}  // namespace tidewick
