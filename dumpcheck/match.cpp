#include "dumpcheck/match.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace dumpcheck {
namespace {

// The rom that `digest` matches, by SHA-1 first. The size is checked either way: a rom of
// another size is another rom.
DumpMatch FindRom(const DumpDigest& digest, const std::vector<DatRom>& roms) {
    DumpMatch found;
    for (const DatRom& rom : roms) {
        if (rom.size && *rom.size != digest.size) continue;
        if (rom.sha1 && digest.sha1_known) {
            if (*rom.sha1 == digest.sha1)
                return {MatchKind::Whole, &rom, MatchedBy::Sha1, digest.size};
            continue;
        }
        if (found.rom == nullptr && rom.size && rom.crc32 && *rom.crc32 == digest.crc32) {
            found = {MatchKind::Whole, &rom, MatchedBy::Crc32AndSize, digest.size};
        }
    }
    return found;
}

// True when every byte from `length` on repeats the byte `length` places before it.
bool RepeatsFrom(std::span<const std::uint8_t> dump, std::size_t length) {
    return std::memcmp(dump.data() + length, dump.data(), dump.size() - length) == 0;
}

}  // namespace

DumpMatch MatchDump(std::span<const std::uint8_t> dump, const DumpDigest& digest,
                    const std::vector<DatRom>& roms) {
    DumpMatch whole = FindRom(digest, roms);
    if (whole.rom != nullptr) return whole;

    // Where the erased flash at the end begins. A dump of nothing but erased flash holds no
    // game at its start.
    std::size_t blank_from = dump.size();
    while (blank_from > 0 && dump[blank_from - 1] == 0xFF) --blank_from;
    if (blank_from == 0) return {};

    // The listed sizes shorter than the dump after which it holds no game data of its own.
    std::map<std::size_t, MatchKind> lengths;
    for (const DatRom& rom : roms) {
        if (!rom.size || *rom.size == 0 || *rom.size >= dump.size()) continue;
        const auto length = static_cast<std::size_t>(*rom.size);
        if (lengths.contains(length)) continue;
        if (RepeatsFrom(dump, length)) {
            lengths.emplace(length, MatchKind::Overdump);
        } else if (length >= blank_from) {
            lengths.emplace(length, MatchKind::BlankTail);
        }
    }
    // The prefixes' CRC32s in one pass; a SHA-1 only where a rom of that size could match.
    std::uint32_t crc = 0;
    std::size_t done = 0;
    for (const auto& [length, kind] : lengths) {
        crc = Crc32(crc, dump.subspan(done, length - done));
        done = length;
        DumpDigest prefix;
        prefix.size = length;
        prefix.crc32 = crc;
        const bool need_sha1 = std::any_of(roms.begin(), roms.end(), [&](const DatRom& rom) {
            return rom.size && *rom.size == length && rom.sha1 && (!rom.crc32 || *rom.crc32 == crc);
        });
        if (need_sha1) prefix.sha1_known = Sha1Of(dump.first(length), &prefix.sha1);
        DumpMatch match = FindRom(prefix, roms);
        if (match.rom == nullptr) continue;
        match.kind = kind;
        return match;
    }
    return {};
}

}  // namespace dumpcheck
