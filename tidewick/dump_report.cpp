/*
 * Computes the digest of the given bytes and prints their size, CRC32 and SHA-1 on one line, then
 * a DAT verdict line when a DAT file is named.
 */
#include "tidewick/dump_report.h"

#include <cstdio>
#include <string>

#include "dumpcheck/digest.h"
#include "dumpcheck/hex.h"
#include "dumpcheck/verdict.h"

namespace tidewick {

const char* DatArgument = nullptr;

void ReportDump(std::span<const std::uint8_t> file) {
    const dumpcheck::DumpDigest digest = dumpcheck::DigestOf(file);
    // A digest without a SHA-1 shows the word "unavailable" in its place.
    const std::string sha1 = digest.sha1_known ? dumpcheck::Sha1Hex(digest.sha1) : "unavailable";
    std::printf("Size: %llu bytes  CRC32: %s  SHA-1: %s\n",
                static_cast<unsigned long long>(digest.size),
                dumpcheck::Crc32Hex(digest.crc32, true).c_str(), sha1.c_str());
    // The --dat argument is used ahead of the environment; an empty name from either prints no DAT
    // line.
    const std::string dat = DatArgument != nullptr ? DatArgument : dumpcheck::DatFromEnvironment();
    if (!dat.empty()) std::printf("%s\n", dumpcheck::DatVerdict(file, digest, dat).c_str());
}

}  // namespace tidewick
