// Windows' wide calls take UTF-16; the operations and the window keep every text in UTF-8.
// Defined on Windows only.
#pragma once

#include <string>

// The UTF-16 form of `utf8`; empty for an empty text or one that is no valid UTF-8.
std::wstring Widen(const std::string& utf8);
// The UTF-8 form of `wide`.
std::string Narrow(const std::wstring& wide);
