#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "filereplace/filereplace.h"
#include "filereplace/temporary_name.h"

namespace filereplace {
namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel's own limit; a loop then fails to open

// "dir/" for "dir/name", "" for a bare name.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows symbolic links in the last part of the name, also to a target that does not exist
// yet, so that the temporary is made beside the real file and the link stays a link.
std::string FollowLinks(std::string path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::vector<char> to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = readlink(path.c_str(), to.data(), to.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= to.size()) break;
        const std::string next(to.data(), static_cast<std::size_t>(n));
        path = next.front() == '/' ? next : FolderOf(path) + next;
    }
    return path;
}

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

bool Fail(std::string* reason, int error) {
    *reason = std::strerror(error);
    return false;
}

bool ContinuesCharacter(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Wraps a descriptor in a stream; the descriptor is closed when that fails.
std::FILE* StreamOf(int fd) {
    std::FILE* stream = fdopen(fd, "wb");
    if (stream == nullptr) close(fd);
    return stream;
}

// Best effort: the rename reaches the disk with the folder's next write-back anyway.
void SyncFolderOf(const std::string& path) {
    const std::string folder = FolderOf(path);
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

Target Inspect(const std::string& name) {
    Target target;
    struct stat st {};
    target.exists = lstat(name.c_str(), &st) == 0;
    target.name = FollowLinks(name);
    // Only the kernel follows some links (/dev/stderr to a pipe): the name itself is used then.
    if (stat(target.name.c_str(), &st) != 0 && stat(name.c_str(), &st) == 0) target.name = name;
    if (stat(target.name.c_str(), &st) != 0) {
        target.kind = Kind::Missing;
    } else if (S_ISREG(st.st_mode)) {
        target.kind = Kind::Regular;
    } else if (S_ISCHR(st.st_mode)) {
        target.kind = Kind::CharDevice;
    } else if (S_ISBLK(st.st_mode)) {
        target.kind = Kind::BlockDevice;
    } else if (S_ISFIFO(st.st_mode)) {
        target.kind = Kind::Fifo;
    } else {
        target.kind = Kind::Other;
    }
    return target;
}

bool Begin(const Target& target, Replacement* replacement) {
    *replacement = Replacement{};
    if (target.kind != Kind::Regular && target.kind != Kind::Missing) return false;
    const char* name = target.name.c_str();
    struct stat old {};
    // Still a link: a loop of links, or one only the kernel follows. A rename would put a file
    // where the link stood.
    if (lstat(name, &old) == 0 && S_ISLNK(old.st_mode)) return false;
    const bool replacing = stat(name, &old) == 0;
    if (!replacing && errno != ENOENT) return false;
    if (replacing && !S_ISREG(old.st_mode)) return false;
    // The folder may let us replace a file we may not write; a read-only file stays.
    if (replacing && access(name, W_OK) != 0) return false;

    const std::string folder = FolderOf(target.name);
    std::string pattern = folder + "." +
                          KeptName(target.name.substr(folder.size()), ContinuesCharacter) + "." +
                          std::string(kRandomChars, 'X');
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return false;
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    replacement->target = target.name;
    replacement->temporary = pattern;
    replacement->replacing = replacing;
    if (replacing && fchown(fd, old.st_uid, old.st_gid) != 0 &&
        fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Only root may give a file away, and only to a group of ours: the file is then ours.
    }
    replacement->mode = replacing ? old.st_mode & 0777 : NewFileMode();
    replacement->stream = StreamOf(fd);
    if (replacement->stream == nullptr) Discard(replacement);
    return replacement->stream != nullptr;
}

bool BeginInPlace(const Target& target, Replacement* replacement) {
    *replacement = Replacement{};
    replacement->target = target.name;
    // Without a reader a FIFO would block here: refused instead (ENXIO).
    const int fd = open(target.name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    replacement->stream = StreamOf(fd);
    return replacement->stream != nullptr;
}

bool Finish(Replacement* replacement, std::string* reason) {
    std::FILE* stream = replacement->stream;
    replacement->stream = nullptr;
    if (stream == nullptr) return Fail(reason, EBADF);
    bool ok = std::fflush(stream) == 0 || Fail(reason, errno);
    if (ok && std::ferror(stream) != 0) ok = Fail(reason, EIO);
    if (ok && !replacement->temporary.empty() && fsync(fileno(stream)) != 0) {
        ok = Fail(reason, errno);
    }
    if (std::fclose(stream) != 0 && ok) ok = Fail(reason, errno);
    return ok;
}

bool Commit(Replacement* replacement, std::string* reason) {
    if (replacement->temporary.empty()) return true;
    if (chmod(replacement->temporary.c_str(), static_cast<mode_t>(replacement->mode)) != 0 ||
        rename(replacement->temporary.c_str(), replacement->target.c_str()) != 0) {
        Fail(reason, errno);
        Discard(replacement);
        return false;
    }
    replacement->temporary.clear();
    SyncFolderOf(replacement->target);
    return true;
}

void Discard(Replacement* replacement) {
    if (replacement->stream != nullptr) std::fclose(replacement->stream);
    replacement->stream = nullptr;
    if (!replacement->temporary.empty()) unlink(replacement->temporary.c_str());
    replacement->temporary.clear();
}

}  // namespace filereplace
