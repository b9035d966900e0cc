// The two ways a Windows process gets at the port, each in its own file: the GiveIO driver,
// which lets the process run IN and OUT itself, and the InpOut driver, whose DLL makes each
// access for it.
#pragma once

#include <memory>
#include <string>

#include "portio/portio.h"

namespace portio {

// True when the process may now execute IN and OUT: on Windows 95, 98 and Me every process
// may; on NT the GiveIO driver must be opened ("\\.\giveio"), which grants the right for the
// rest of the process's life. False, with the reason, when it cannot be.
bool GainGiveIORights(std::string* why);

// The port through InpOut32.dll (32-bit) or inpoutx64.dll (64-bit), loaded at run time from
// where Windows finds DLLs (the program's folder first); nullptr with the reason when the DLL
// is missing, lacks its calls, or its driver did not open.
std::unique_ptr<PortBackend> TryInpOut(std::string* why);

}  // namespace portio
