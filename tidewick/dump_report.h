// The lines after a backup, a passed verify and a write: the file's size, CRC32 and SHA-1, and,
// with a DAT file, what it matches.
#pragma once

#include <cstdint>
#include <span>

namespace tidewick {

// The DAT file given with --dat; nullptr until one is. It wins over CARTDAT.
extern const char* DatArgument;

// Prints "Size: N bytes  CRC32: XXXXXXXX  SHA-1: x...x" for `file`, the bytes the operation
// wrote or compared, then the DAT line when a DAT is named. Never fails.
void ReportDump(std::span<const std::uint8_t> file);

}  // namespace tidewick
