// A clock that only moves forward, for the pump's "is it time again" test: not the wall clock,
// which the user or the network may set back.
#pragma once

#include <cstdint>

// Milliseconds since some fixed moment. It wraps around after 2^32 ms (about 49 days), so callers
// compare only differences of two readings, taken as unsigned 32-bit values.
std::uint32_t MonotonicMilliseconds();
