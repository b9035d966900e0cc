// The checksums as text, as DAT files and checksum tools write them, and back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dumpcheck/sha1.h"

namespace dumpcheck {

// Eight hexadecimal digits, upper or lower case.
std::string Crc32Hex(std::uint32_t crc, bool upper);
// Forty lower-case hexadecimal digits, as sha1sum prints them.
std::string Sha1Hex(const Sha1Value& sha1);

// Each false for a text that is not one: a CRC32 is 1 to 8 hexadecimal digits, a SHA-1 exactly
// 40, a size decimal digits; either case, nothing around them.
bool ParseCrc32(std::string_view text, std::uint32_t* crc);
bool ParseSha1(std::string_view text, Sha1Value* sha1);
bool ParseSize(std::string_view text, std::uint64_t* size);

}  // namespace dumpcheck
