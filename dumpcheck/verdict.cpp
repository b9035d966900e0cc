#include "dumpcheck/verdict.h"

#include <cstdlib>
#include <vector>

#include "dumpcheck/dat.h"
#include "dumpcheck/match.h"

namespace dumpcheck {
namespace {

// Longer texts from a DAT are cut: a line stays a line.
constexpr std::size_t kShownChars = 200;

// A DAT's names reach the terminal: control characters (C0, DEL and C1, which some terminals
// take as the start of a command) are shown as '?'.
std::string Shown(const std::string& text) {
    std::string shown;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Cut only where a character begins.
        if (shown.size() >= kShownChars && (c & 0xC0) != 0x80) break;
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                shown += '?';
                ++i;
                continue;
            }
        }
        shown += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    if (i < text.size()) shown += "...";
    return shown;
}

std::string Quoted(const std::string& text) {
    return '"' + Shown(text) + '"';
}

std::string Details(const DumpMatch& match) {
    const std::string& status = match.rom->status;
    // Logiqx's default for a rom without a status.
    return " (status: " + (status.empty() ? std::string("good") : Shown(status)) +
           (match.by == MatchedBy::Sha1 ? ", by SHA-1)" : ", by CRC32 and size)");
}

}  // namespace

std::string DatFromEnvironment() {
    const char* value = std::getenv(kDatVariable);
    return value != nullptr ? value : "";
}

std::string DatVerdict(std::span<const std::uint8_t> dump, const DumpDigest& digest,
                       const std::string& dat_path) {
    std::vector<DatRom> roms;
    std::string problem;
    if (!ReadDat(dat_path, &roms, &problem)) {
        return "DAT " + Quoted(dat_path) + " not used: " + Shown(problem);
    }
    const DumpMatch match = MatchDump(dump, digest, roms);
    const std::string length = std::to_string(match.length);
    switch (match.kind) {
        case MatchKind::Whole:
            return "Matches: " + Quoted(match.rom->game) + Details(match);
        case MatchKind::Overdump:
            return "Overdump: the first " + length + " bytes match " + Quoted(match.rom->game) +
                   Details(match) + "; the rest repeats them";
        case MatchKind::BlankTail:
            return "Matches in the first " + length + " bytes: " + Quoted(match.rom->game) +
                   Details(match) + "; the rest is blank (0xFF)";
        case MatchKind::None:
            break;
    }
    return "No match in DAT " + Quoted(dat_path) + " (" + std::to_string(roms.size()) +
           (roms.size() == 1 ? " rom)" : " roms)");
}

}  // namespace dumpcheck
