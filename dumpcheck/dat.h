// Reading a DAT file: the Logiqx XML datafile in which the preservation lists (No-Intro and
// others) publish every known dump, <datafile><game name=".."><rom name=".." size=".." crc=".."
// sha1=".." status=".."/></game></datafile>.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dumpcheck/sha1.h"

namespace dumpcheck {

struct DatRom {
    std::string game;    // the name of the <game> (or <machine>) that holds it
    std::string status;  // its status attribute ("verified", "baddump", ...); empty when absent
    // Each absent when the attribute is missing or not a number of its kind.
    std::optional<std::uint64_t> size;
    std::optional<std::uint32_t> crc32;
    std::optional<Sha1Value> sha1;
};

// False where this build cannot read DAT files (Windows).
bool DatMatchingAvailable();

// Reads every <rom> of the datafile at `path`. false, with `problem` set to one line that says
// why (without the path), when the file cannot be read, is not well-formed XML or is not a
// datafile. Nothing is fetched from the network and no external entity is read.
bool ReadDat(const std::string& path, std::vector<DatRom>* roms, std::string* problem);

}  // namespace dumpcheck
