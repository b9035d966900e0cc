// GetTickCount is in every Windows and counts from the start of the system; it moves in steps of
// the system timer (10 to 16 ms), which only makes the pump's test a little coarser.
#include <windows.h>

#include "cartloom/ops/clock.h"

std::uint32_t MonotonicMilliseconds() {
    return GetTickCount();
}
