/*
 * Computes a dump's size, zlib CRC32 and platform SHA-1 together in one DumpDigest.
 */
#include "dumpcheck/digest.h"

#include <zlib.h>

namespace dumpcheck {

std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(crc32_z(crc, bytes.data(), bytes.size()));
}

DumpDigest DigestOf(std::span<const std::uint8_t> bytes) {
    DumpDigest digest;
    digest.size = bytes.size();
    digest.crc32 = Crc32(0, bytes);
    // When Sha1Of fails, sha1_known stays false and matching ignores sha1, relying on CRC32 and
    // size.
    digest.sha1_known = Sha1Of(bytes, &digest.sha1);
    return digest;
}

}  // namespace dumpcheck
