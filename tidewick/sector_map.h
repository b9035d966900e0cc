// The flash chips' erase sectors as the console tool plans with them. Each 2 MB chip is 31
// sectors of 64 KB, then 32, 8, 8 and 16 KB. The windowed program and the simulator keep their
// own copies: neither program includes the other's code.
#pragma once

#include <cstdint>
#include <vector>

namespace tidewick {

inline constexpr std::uint32_t kChipSize = 0x200000;

struct Sector {
    std::uint32_t start;  // cartridge address
    std::uint32_t size;
};

// The sectors that cover cartridge addresses 0 to `cartridge_size` - 1, in address order. A
// 1 MiB cartridge holds the first 16 sectors of its chip; a 4 MiB one both chips' 70.
std::vector<Sector> CartridgeSectors(std::uint32_t cartridge_size);

}  // namespace tidewick
