// Replacing a file only with a complete, synced one. The new contents go to a temporary file
// beside the file they replace, reach the disk, and only then take its name; the folder is synced
// after the rename, so that a crash or a power cut leaves either the old file or the new one,
// whole. Until then, and on any failure, what stood at the name stays as it was. Devices and
// FIFOs have nothing a rename could keep safe and are written in place. Names are UTF-8. One file
// per OS provides this.
#pragma once

#include <cstdio>
#include <string>

namespace filereplace {

enum class Kind { Missing, Regular, CharDevice, BlockDevice, Fifo, Other };

// What stands at a name, for the caller to decide what it may replace.
struct Target {
    std::string name;  // where symbolic links in the last part of the name lead
    Kind kind = Kind::Missing;
    bool exists = false;  // something stands at the name given, a link to nothing included
};

Target Inspect(const std::string& name);

struct Replacement {
    std::string target;           // the file replaced, or the device written
    std::string temporary;        // where the contents go; empty when written in place
    bool replacing = false;       // a file stood at the target's name
    std::FILE* stream = nullptr;  // open for writing until Finish or Discard
    // The permissions the file gets as it takes the name (POSIX); until then only its owner may
    // read or write it, which a check that reads it back needs even of a write-only file.
    unsigned mode = 0;
};

// Creates the temporary beside a Missing or Regular target, with the owner and permissions of
// the file it is to replace (a new file's for a new name). Its name is never longer than the
// target's, so any name the system takes works. False, with nothing created, when the target
// cannot be replaced: a file its user may not write, a folder that is gone or read-only, a name
// taken by something that is not a file (a loop of symbolic links).
bool Begin(const Target& target, Replacement* replacement);

// Opens a device or a FIFO to be written in place. A FIFO without a reader is refused rather
// than waited for.
bool BeginInPlace(const Target& target, Replacement* replacement);

// Writes out what the stream holds, makes the temporary durable and closes the stream. False
// with the reason; the temporary stays for Commit or Discard either way.
bool Finish(Replacement* replacement, std::string* reason);

// Gives the finished temporary its permissions and the target's name, then syncs the folder. False
// with the reason, the temporary removed. Nothing to do for a target written in place.
bool Commit(Replacement* replacement, std::string* reason);

// Closes the stream and removes the temporary; the target stays as it was.
void Discard(Replacement* replacement);

// A name from the C runtime (argv, getenv) as UTF-8: on Windows those are in the system's code
// page.
std::string FromSystemName(const char* name);

}  // namespace filereplace
