// SHA-1 from the system's crypto library: nettle on Linux, CryptoAPI on Windows.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace dumpcheck {

using Sha1Value = std::array<std::uint8_t, 20>;

// false when the system would not compute it (CryptoAPI can refuse a context).
bool Sha1Of(std::span<const std::uint8_t> bytes, Sha1Value* value);

}  // namespace dumpcheck
