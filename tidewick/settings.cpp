/*
 * Defaults for one run: port base 0x378, no file argument, every switch off, no error yet.
 */
#include "tidewick/settings.h"

namespace tidewick {

std::uint32_t LinkerPort = 0x378;
const char* FileArgument = nullptr;

bool WriteSwitch = false;
bool InfoSwitch = false;
bool BackupSwitch = false;
bool VerifySwitch = false;
bool YesToAll = false;
bool UpdateSwitch = false;

bool ErrorOccurred = false;

}  // namespace tidewick
