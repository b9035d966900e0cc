// The file the counters go to at the end of a run (stats=FILE). It never takes the place of the
// cartridge file or of a file the run wrote: the cartridge file is refused at the start, and at
// the end the counters are written only where nothing changed since the start, which is how
// the simulator, knowing nothing of the program it serves, tells a file the run wrote (a backup
// named like the counters) from its own counters of an earlier run. A file that holds anything
// but counters (the image a run writes from, say) is never written over either. They replace a
// file only through a temporary file and a rename, or go to a device or FIFO in place.
#pragma once

#include <string>

#include "linksim/file_stamp.h"
#include "linksim/stats.h"

namespace linksim {

struct StatsFile {
    std::string name;  // empty: no counters wanted
    FileStamp at_start;
};

// False with a message when `name` is the cartridge file `cart_file`, by any name.
bool CheckStatsFile(const std::string& name, const std::string& cart_file, std::string* error);

// Takes note of what stands at `name` as the run begins.
StatsFile NoteStatsFile(const std::string& name);

// Writes the counters, or says on the standard error why they were not written.
void WriteStatsFile(const StatsFile& file, const Stats& stats);

}  // namespace linksim
