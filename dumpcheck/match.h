// Finding a dump in a DAT's roms: by SHA-1, else by CRC32 and size; and, when the whole dump is
// not listed, a listed game at its start with a tail that is no game data: the start repeated
// (an overdump: a smaller cartridge read whole) or erased flash after it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "dumpcheck/dat.h"
#include "dumpcheck/digest.h"

namespace dumpcheck {

enum class MatchKind {
    None,
    Whole,      // the dump is the listed rom
    Overdump,   // its first `length` bytes are, and the rest repeats them
    BlankTail,  // its first `length` bytes are, and the rest is 0xFF
};

enum class MatchedBy { Sha1, Crc32AndSize };

struct DumpMatch {
    MatchKind kind = MatchKind::None;
    const DatRom* rom = nullptr;  // one of the roms given
    MatchedBy by = MatchedBy::Sha1;
    std::uint64_t length = 0;  // the bytes that match
};

// A rom with a SHA-1 is matched by it alone; one without, by CRC32 and size. A match by SHA-1
// anywhere in the list wins over one by CRC32 and size. Of the listed games at the dump's
// start, the shortest wins: that is the cartridge's own size.
DumpMatch MatchDump(std::span<const std::uint8_t> dump, const DumpDigest& digest,
                    const std::vector<DatRom>& roms);

}  // namespace dumpcheck
