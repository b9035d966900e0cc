// Port access for the console tool: the simulated linker when LINKSIM names a cartridge file,
// otherwise whatever the platform needs before the program may touch the port.
#pragma once

#include <string>

namespace tidewick {

// Returns 0 when the port at LinkerPort may be used, or 1 with ErrorOccurred set. `problem` then
// holds what failed (the simulator could not be set up, the port is in use, or no way to it is
// open to the process, each with its remedy; on Windows: neither the GiveIO driver nor the
// InpOut DLL could be opened). portio gains the port rights when it chooses the backend.
int OpenGiveIO(std::string* problem);

}  // namespace tidewick
