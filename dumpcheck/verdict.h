// The one line each program shows about a dump and a DAT file: what it matches, or that
// nothing does, or why the DAT was not used. A DAT that cannot be used never fails the
// operation that shows the line.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "dumpcheck/digest.h"

namespace dumpcheck {

// The environment variable that names the DAT file for both programs.
inline constexpr const char* kDatVariable = "CARTDAT";

// The value of CARTDAT, or empty when it is unset or empty.
std::string DatFromEnvironment();

// The line about `dump` (with its digest) against the DAT at `dat_path`, one of
//   Matches: "NAME" (status: verified, by SHA-1)
//   Overdump: the first 1048576 bytes match "NAME" (status: good, by CRC32 and size);
//     the rest repeats them
//   Matches in the first 1048576 bytes: "NAME" (status: good, by SHA-1); the rest is blank (0xFF)
//   No match in DAT "PATH" (12 roms)
//   DAT "PATH" not used: REASON
// (each one line). Names and paths are shown with control characters replaced.
std::string DatVerdict(std::span<const std::uint8_t> dump, const DumpDigest& digest,
                       const std::string& dat_path);

}  // namespace dumpcheck
