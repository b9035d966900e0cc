// What identifies a dump: its size, CRC32 (zlib) and SHA-1, the checksums the preservation lists
// give for every known good dump.
#pragma once

#include <cstdint>
#include <span>

#include "dumpcheck/sha1.h"

namespace dumpcheck {

struct DumpDigest {
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
    bool sha1_known = false;  // false only where the system refused to compute it
    Sha1Value sha1{};
};

DumpDigest DigestOf(std::span<const std::uint8_t> bytes);

// zlib's CRC32 of `bytes`, carried on from `crc` (0 to start), so that prefixes of one dump can
// be taken in one pass.
std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes);

}  // namespace dumpcheck
