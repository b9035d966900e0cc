// The command line and TWKPORT: switches, the file name, the banner and the help text.
#pragma once

#include <cstdint>

namespace tidewick {

void PrintBanner();
void PrintHelp();

// The highest port base: the linker's registers reach base + 4.
inline constexpr std::uint32_t kHighestPort = 0xFFFB;

// A port base as given to /p or TWKPORT: decimal digits, or 0x (0X) and hexadecimal digits,
// and nothing else, up to kHighestPort. False for anything else (a sign, spaces, trailing
// characters, no digits, a larger number), leaving `port` as it was.
bool ParsePortNumber(const char* text, std::uint32_t* port);

// Reads the arguments left to right into the run settings, echoing file names and warning of
// unknown switches; after "--" every argument is a file name. Returns false when the program
// ends here with exit code 0: at /? or --help, once the help has been printed, and at
// --version, whose banner has been printed before the arguments are read.
bool ReadArguments(int argc, char** argv);

// TWKPORT, when it exists, overrides /p. False, with one line printed and ErrorOccurred set,
// when /p or TWKPORT was not a port number: the run ends with exit code 1 before any port is
// touched.
bool ApplyPortEnvironment();

}  // namespace tidewick
