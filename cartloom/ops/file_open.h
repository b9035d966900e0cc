// Opening a file the user named for reading, one file per OS: names arrive as UTF-8 (what the
// file dialogs hand over), and only a regular file is opened.
#pragma once

#include <cstdio>
#include <string>

// The regular file `name` (UTF-8), opened for reading in binary mode; nullptr when it cannot be
// opened or is no regular file. Opening a FIFO would wait for a writer, and a directory, a
// device or a pipe is no image.
std::FILE* OpenRegularFileForReading(const std::string& name);
