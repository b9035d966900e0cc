#include "cartloom/ops/file_report.h"

#include <string>
#include <vector>

#include "cartloom/ops/window.h"
#include "dumpcheck/digest.h"
#include "dumpcheck/hex.h"
#include "dumpcheck/verdict.h"

void LogFileReport(std::FILE* file, std::uint32_t length, bool wholeImage) {
    // The whole file at once: the overdump test compares its tail with its head. A cartridge
    // holds at most 4 MiB.
    std::vector<std::uint8_t> bytes(length);
    // A file that changed length since it was verified would be misdescribed.
    if (file == nullptr || std::fseek(file, 0, SEEK_SET) != 0 ||
        std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fgetc(file) != EOF) {
        LogLine("Read file error");
        return;
    }
    const dumpcheck::DumpDigest digest = dumpcheck::DigestOf(bytes);
    LogLine("Size = " + std::to_string(digest.size) +
            "  CRC32 = " + dumpcheck::Crc32Hex(digest.crc32, false) +
            "  SHA-1 = " + (digest.sha1_known ? dumpcheck::Sha1Hex(digest.sha1) : "unavailable"));
    const std::string dat = dumpcheck::DatFromEnvironment();
    if (wholeImage && !dat.empty()) LogLine(dumpcheck::DatVerdict(bytes, digest, dat));
}
