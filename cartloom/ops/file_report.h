// The lines after a passed verify (a write's, a Verify's, a backup's or a save's): the file's
// size, CRC32 and SHA-1, and, for a whole image, what it matches in the DAT file that CARTDAT
// names.
#pragma once

#include <cstdint>
#include <cstdio>

// Logs "Size = N  CRC32 = xxxxxxxx  SHA-1 = x...x" for the first `length` bytes of `file`, read
// again from its start, then the DAT line when `wholeImage` (the file starts at cartridge
// address 0; a save area is in no DAT) and CARTDAT is set. A file that is no longer `length`
// bytes long gets "Read file error" instead. Never fails the operation.
void LogFileReport(std::FILE* file, std::uint32_t length, bool wholeImage);
