#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cartloom/ops/file_open.h"

std::FILE* OpenRegularFileForReading(const std::string& name) {
    // Without waiting: a FIFO opened for reading would block until a writer comes. The type
    // is then checked on what was opened, so nothing can be swapped in between.
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* f = fdopen(fd, "rb");
    if (f == nullptr) close(fd);
    return f;
}
