/*
 * Formats a file's size, CRC32 and SHA-1 as the line a passed verify logs, so a test can compare
 * it with the window's log.
 */
#include "tests/ops_rig/checksum_line.h"

#include "dumpcheck/digest.h"
#include "dumpcheck/hex.h"

namespace cartrig {

std::string ChecksumLine(const Bytes& file) {
    const dumpcheck::DumpDigest digest = dumpcheck::DigestOf(file);
    return "Size = " + std::to_string(file.size()) +
           "  CRC32 = " + dumpcheck::Crc32Hex(digest.crc32, false) +
           "  SHA-1 = " + dumpcheck::Sha1Hex(digest.sha1);
}

}  // namespace cartrig
