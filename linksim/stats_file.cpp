#include "linksim/stats_file.h"

#include <cstdio>

#include "filereplace/filereplace.h"

namespace linksim {

bool CheckStatsFile(const std::string& name, const std::string& cart_file, std::string* error) {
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
