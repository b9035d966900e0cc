/*
 * Reports DAT matching as unavailable: every read fails with an emptied rom list and a reason.
 */
#include "dumpcheck/dat.h"

namespace dumpcheck {

bool DatMatchingAvailable() {
    return false;
}

bool ReadDat(const std::string&, std::vector<DatRom>* roms, std::string* problem) {
    roms->clear();
    *problem = "this build has no DAT matching";
    return false;
}

}  // namespace dumpcheck
