// Where a backup goes. A regular file (or a new name) is replaced only by a complete backup: it
// is written to a temporary file beside the real file (symbolic links followed), made durable
// and renamed over it at the end; until then, and on any failure, what stood there stays as it
// was. A stream (a character device such as /dev/null, or a FIFO with a reader) has nothing a
// rename could keep safe and is written in place, once the backup is complete. Anything else (a
// folder, a block device, a socket) is refused. The shared file-replacement library does the
// work; this is the console tool's choice of what it may replace.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "filereplace/filereplace.h"

namespace tidewick {

enum class BackupTarget { Missing, Regular, Stream, Unfit };

struct BackupTargetInfo {
    BackupTarget kind = BackupTarget::Missing;
    bool exists = false;  // something stands at the name (the overwrite question)
    filereplace::Target file;
};

BackupTargetInfo InspectBackupTarget(const char* path);

struct BackupFile {
    filereplace::Replacement replacement;
};

// Creates the temporary file, with the replaced file's owner and permissions (those of a new file
// for a new name), or opens the stream. False, with nothing created, when the target cannot be
// written: a read-only file or folder, a folder that is gone, a FIFO without a reader.
bool OpenBackupFile(const BackupTargetInfo& target, BackupFile* file);

// Writes `bytes`, makes them durable and puts them in place. False with the reason, and with
// the temporary file removed, when any step fails.
bool CommitBackupFile(BackupFile* file, std::span<const std::uint8_t> bytes, std::string* reason);

// Closes and removes the temporary file; the destination is left as it was.
void DiscardBackupFile(BackupFile* file);

}  // namespace tidewick
