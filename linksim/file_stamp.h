// What stands at a name, so that the end of a run can tell whether something wrote there while
// it went on. One file per OS provides StampOf.
#pragma once

#include <cstdint>
#include <string>

namespace linksim {

struct FileStamp {
    bool exists = false;
    bool regular = false;
    std::uint64_t volume = 0;  // with `file`: which file it is, by any name
    std::uint64_t file = 0;
    std::uint64_t size = 0;      // regular files only
    std::uint64_t modified = 0;  // regular files only, in the system's own unit
};

FileStamp StampOf(const std::string& path);

inline bool SameFile(const FileStamp& a, const FileStamp& b) {
    return a.exists && b.exists && a.volume == b.volume && a.file == b.file;
}

// Nothing wrote there between the two stamps. A device or a FIFO counts by its identity alone:
// a terminal's time changes with every line it shows.
inline bool Unchanged(const FileStamp& before, const FileStamp& after) {
    if (!before.exists || !after.exists) return before.exists == after.exists;
    if (!SameFile(before, after) || before.regular != after.regular) return false;
    return !before.regular || (before.size == after.size && before.modified == after.modified);
}

}  // namespace linksim
