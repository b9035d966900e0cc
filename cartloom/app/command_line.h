// The program's command line. A plain start opens the window; --help and --version answer on
// the standard output without opening it, and anything else the program does not know is
// refused. The toolkit's own options (-platform, -style, -session ...) pass through to it.
#pragma once

#include <optional>

// Reads the arguments. Needs neither a display nor an application object, so it runs before
// port access and before the toolkit starts. Returns the exit status when the program ends
// here: 0 after the help or the version, 1 after one line on the standard error naming what was
// refused. std::nullopt when the window is to open.
std::optional<int> ReadCommandLine(int argc, char** argv);
