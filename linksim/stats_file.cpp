/*
 * Guards the counters' file. At the start it refuses the cartridge file and notes what stands at
 * the name. At the end it writes the counters only if that stamp is unchanged and the target holds
 * nothing but counters. Regular or missing targets are replaced through filereplace's Begin,
 * Finish and Commit, devices and FIFOs are written in place, and other kinds are left alone.
 */
#include "linksim/stats_file.h"

#include <cstdio>

#include "filereplace/filereplace.h"

namespace linksim {
namespace {

// Whether the regular file `name` holds counters (name=value lines, as FormatStats writes them)
// or nothing. Anything else there is somebody's data, such as the image the run wrote from.
bool HoldsCounters(const std::string& name) {
    constexpr std::size_t kLargest = 64 * 1024;  // far more than any counters take
    std::FILE* in = std::fopen(name.c_str(), "rb");
    if (in == nullptr) return false;
    // Reading one byte past the limit shows a file that overflows it: n > kLargest means too big,
    // so not counters.
    std::string text(kLargest + 1, '\0');
    const std::size_t n = std::fread(text.data(), 1, text.size(), in);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed || n > kLargest) return false;
    text.resize(n);
    // line_start holds before a line's first character, in_value after its '='; "a=1\n" clears
    // line_start at 'a', sets in_value at '=' and ends the line with a value, while "=1" fails
    // because '=' at a line start falls through to the non-word test.
    bool line_start = true, in_value = false;
    for (const char c : text) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (c == '\n') {
            if (!in_value) return false;
            line_start = true;
            in_value = false;
        } else if (c == '=' && !line_start && !in_value) {
            in_value = true;
        } else if (!word) {
            return false;
        } else {
            line_start = false;
        }
    }
    // A last line without a newline fails; an empty file passes, so a zero-length file can be
    // taken over.
    return line_start;
}

}  // namespace

bool CheckStatsFile(const std::string& name, const std::string& cart_file, std::string* error) {
    // An empty name, or two names not sharing one file identity, passes; a missing stats file
    // never matches because SameFile needs both to exist.
    if (name.empty() || !SameFile(StampOf(name), StampOf(cart_file))) return true;
    *error = "LINKSIM: stats file '" + name +
             "' is the cartridge file; the counters would overwrite the cartridge";
    return false;
}

StatsFile NoteStatsFile(const std::string& name) {
    return StatsFile{name, name.empty() ? FileStamp{} : StampOf(name)};
}

void WriteStatsFile(const StatsFile& file, const Stats& stats) {
    if (file.name.empty()) return;
    const char* name = file.name.c_str();
    if (!Unchanged(file.at_start, StampOf(file.name))) {
        std::fprintf(stderr,
                     "LINKSIM: stats file '%s' was written during the run; the counters are not "
                     "written over it\n",
                     name);
        return;
    }
    const filereplace::Target target = filereplace::Inspect(filereplace::FromSystemName(name));
    if (target.kind == filereplace::Kind::Regular && !HoldsCounters(file.name)) {
        std::fprintf(stderr,
                     "LINKSIM: stats file '%s' holds something other than counters; the counters "
                     "are not written over it\n",
                     name);
        return;
    }
    filereplace::Replacement out;
    bool begun = false;
    switch (target.kind) {
        case filereplace::Kind::Missing:
        case filereplace::Kind::Regular:
            begun = filereplace::Begin(target, &out);
            break;
        case filereplace::Kind::CharDevice:
        case filereplace::Kind::Fifo:
            begun = filereplace::BeginInPlace(target, &out);
            break;
        default:
            break;
    }
    if (!begun) {
        std::fprintf(stderr, "linksim: could not create stats file %s\n", name);
        return;
    }
    const std::string text = FormatStats(stats);
    std::string reason;
    if (std::fwrite(text.data(), 1, text.size(), out.stream) != text.size() ||
        !filereplace::Finish(&out, &reason) || !filereplace::Commit(&out, &reason)) {
        filereplace::Discard(&out);
        std::fprintf(stderr, "linksim: could not write stats file %s\n", name);
    }
}

}  // namespace linksim
