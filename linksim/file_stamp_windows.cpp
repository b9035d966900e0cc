// Only calls that Windows XP has, so the 32-bit console tool still runs there.
#include <windows.h>

#include "linksim/file_stamp.h"

namespace linksim {
namespace {

// Two 32-bit halves into one 64-bit value, the high half above the low.
std::uint64_t Join(DWORD high, DWORD low) {
    return (std::uint64_t{high} << 32) | low;
}

}  // namespace

FileStamp StampOf(const std::string& path) {
    FileStamp stamp;
    // Access 0 asks only for attributes, sharing every mode lets it open a file others hold open,
    // and backup semantics lets a directory open too.
    HANDLE file =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return stamp;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(file, &info)) {
        stamp.exists = true;
        // A directory also opens as a disk file, so the attribute rules it out; devices and pipes
        // report other file types.
        stamp.regular = GetFileType(file) == FILE_TYPE_DISK &&
                        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        stamp.volume = info.dwVolumeSerialNumber;
        stamp.file = Join(info.nFileIndexHigh, info.nFileIndexLow);
        if (stamp.regular) {
            stamp.size = Join(info.nFileSizeHigh, info.nFileSizeLow);
            stamp.modified =
                Join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
        }
    }
    CloseHandle(file);
    return stamp;
}

}  // namespace linksim
