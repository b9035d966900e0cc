/*
 * Turns an inspected path into one of four backup targets and drives the file-replacement library
 * through one backup. Callers run InspectBackupTarget, then OpenBackupFile, then either
 * CommitBackupFile with the finished bytes or DiscardBackupFile when stopping early. Streams are
 * opened for writing in place, while missing and regular names go through a replacement.
 * CommitBackupFile writes, then Finishes, then Commits, discarding itself when the write or Finish
 * fails.
 */
#include "tidewick/backup_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tidewick {

BackupTargetInfo InspectBackupTarget(const char* path) {
    BackupTargetInfo info;
    info.file = filereplace::Inspect(filereplace::FromSystemName(path));
    info.exists = info.file.exists;
    switch (info.file.kind) {
        case filereplace::Kind::Missing:
            info.kind = BackupTarget::Missing;
            break;
        case filereplace::Kind::Regular:
            info.kind = BackupTarget::Regular;
            break;
        case filereplace::Kind::CharDevice:
        case filereplace::Kind::Fifo:
            info.kind = BackupTarget::Stream;
            break;
        // Every other kind the library reports, such as a folder or socket, becomes Unfit, which
        // OpenBackupFile refuses.
        default:
            info.kind = BackupTarget::Unfit;
            break;
    }
    return info;
}

bool OpenBackupFile(const BackupTargetInfo& target, BackupFile* file) {
    *file = BackupFile{};
    switch (target.kind) {
        case BackupTarget::Stream:
            return filereplace::BeginInPlace(target.file, &file->replacement);
        case BackupTarget::Missing:
        case BackupTarget::Regular:
            return filereplace::Begin(target.file, &file->replacement);
        default:
            return false;
    }
}

bool CommitBackupFile(BackupFile* file, std::span<const std::uint8_t> bytes, std::string* reason) {
    filereplace::Replacement& r = file->replacement;
    // Cleared so that a short write which sets no errno reports EIO instead of some earlier,
    // unrelated error.
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), r.stream) != bytes.size()) {
        *reason = std::strerror(errno != 0 ? errno : EIO);
        DiscardBackupFile(file);
        return false;
    }
    if (!filereplace::Finish(&r, reason)) {
        DiscardBackupFile(file);
        return false;
    }
    return filereplace::Commit(&r, reason);
}

void DiscardBackupFile(BackupFile* file) {
    filereplace::Discard(&file->replacement);
}

}  // namespace tidewick
