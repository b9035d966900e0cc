/*
 * Lists each 2 MB chip's erase sectors in turn, in address order, stopping at the cartridge's end
 * so a smaller cartridge gets only its chip's first sectors.
 */
#include "tidewick/sector_map.h"

namespace tidewick {
namespace {

struct SectorRun {
    std::uint32_t size;
    std::uint32_t count;
};
constexpr SectorRun kChipSectors[] = {{0x10000, 31}, {0x8000, 1}, {0x2000, 2}, {0x4000, 1}};

}  // namespace

std::vector<Sector> CartridgeSectors(std::uint32_t cartridge_size) {
    std::vector<Sector> sectors;
    for (std::uint32_t chip = 0; chip < cartridge_size; chip += kChipSize) {
        std::uint32_t at = chip;
        for (const SectorRun& run : kChipSectors) {
            // The bound can stop a run mid-chip: at 1 MiB, sixteen 64 KB sectors reach 0x100000.
            for (std::uint32_t i = 0; i < run.count && at < cartridge_size; ++i) {
                sectors.push_back({at, run.size});
                at += run.size;
            }
        }
    }
    return sectors;
}

}  // namespace tidewick
