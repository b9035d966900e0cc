/*
 * Fills a FileStamp from stat(); a name that stat cannot reach leaves the stamp with exists false
 * and every number zero.
 */
#include <sys/stat.h>

#include "linksim/file_stamp.h"

namespace linksim {

FileStamp StampOf(const std::string& path) {
    FileStamp stamp;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.regular = S_ISREG(st.st_mode);
    stamp.volume = st.st_dev;
    stamp.file = st.st_ino;
    if (stamp.regular) {
        stamp.size = static_cast<std::uint64_t>(st.st_size);
        // Seconds times 10^9 plus nanoseconds gives one count to compare exactly.
        stamp.modified = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000u +
                         static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
    }
    return stamp;
}

}  // namespace linksim
