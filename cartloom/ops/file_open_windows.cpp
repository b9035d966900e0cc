// The name is opened with the wide call: the ANSI ones would garble every character outside the
// system's code page (an "ä" on a Japanese system, any Japanese name on a Western one).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string>

#include "cartloom/ops/file_open.h"
#include "cartloom/ops/wide_text.h"

std::FILE* OpenRegularFileForReading(const std::string& name) {
    const std::wstring wide = Widen(name);
    if (wide.empty()) return nullptr;
    // A directory does not open without FILE_FLAG_BACKUP_SEMANTICS; a pipe, CON or NUL does,
    // and is told apart by its type.
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    std::FILE* f = _fdopen(fd, "rb");
    if (f == nullptr) _close(fd);
    return f;
}
