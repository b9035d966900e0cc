// The JEDEC command set of the cartridge's chips, named as the window's link names it, and the
// two cycles every command sequence is made of.
#pragma once

#include <cstdint>

namespace tidewick {

inline constexpr std::uint32_t kUnlockAddr1 = 0x5555;
inline constexpr std::uint32_t kUnlockAddr2 = 0x2AAA;
inline constexpr std::uint8_t kUnlockData1 = 0xAA;
inline constexpr std::uint8_t kUnlockData2 = 0x55;
inline constexpr std::uint8_t kCmdReset = 0xF0;
inline constexpr std::uint8_t kCmdIdentify = 0x90;
inline constexpr std::uint8_t kCmdProgram = 0xA0;
inline constexpr std::uint8_t kCmdEraseSetup = 0x80;
inline constexpr std::uint8_t kCmdChipErase = 0x10;
inline constexpr std::uint8_t kCmdSectorErase = 0x30;
// Status bits while the chip is busy: DQ7 reads the complement of the data until it is done,
// DQ5 says the chip's own time limit passed.
inline constexpr std::uint8_t kDq7 = 0x80;
inline constexpr std::uint8_t kDq5 = 0x20;

// One command cycle: `address` loaded with its chip selection (not sequential), then `value`.
void Command(std::uint32_t address, std::uint8_t value);
// The two unlock cycles on the chip at `chip_base`.
void Unlock(std::uint32_t chip_base);

}  // namespace tidewick
