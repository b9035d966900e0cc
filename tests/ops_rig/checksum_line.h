// The line the window logs after a passed verify, for the file the test expects it to be about.
#pragma once

#include <string>

#include "tests/ops_rig/cart_images.h"

namespace cartrig {

// "Size = N  CRC32 = xxxxxxxx  SHA-1 = x...x" (the values are checked against constants from
// Python's zlib and hashlib in the operations' checksum tests).
std::string ChecksumLine(const Bytes& file);

}  // namespace cartrig
