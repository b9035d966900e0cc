// GiveIO: opening its device once grants the process IN and OUT for the rest of its life; the
// handle is closed at once. Windows 95, 98 and Me need no driver: there every process may.
#include <windows.h>

#include "portio/port_rights_windows.h"

namespace portio {

bool GainGiveIORights(std::string* why) {
    const DWORD version = GetVersion();
    // The high bit is set on Windows 95, 98 and Me.
    if ((version & 0x80000000u) != 0) return true;
    HANDLE driver = CreateFileA("\\\\.\\giveio", 0, 0, NULL, OPEN_ALWAYS, 0, NULL);
    if (driver == INVALID_HANDLE_VALUE) {
        *why = "GiveIO driver could not be opened!";
        return false;
    }
    CloseHandle(driver);
    return true;
}

}  // namespace portio
