// The temporary's name: a dot, the start of the target's name, a dot and six random characters.
// It is never longer than the target's name once that has 16 units (bytes on POSIX, UTF-16
// units on Windows), so a name of the system's longest length, or a path at its limit, works
// for the temporary too; a shorter name keeps enough of itself to tell whose temporary it is.
#pragma once

#include <algorithm>
#include <cstddef>

namespace filereplace {

inline constexpr std::size_t kRandomChars = 6;
inline constexpr std::size_t kAddedChars = kRandomChars + 2;

// How many units of a name `length` units long the temporary keeps.
constexpr std::size_t KeptNameLength(std::size_t length) {
    if (length <= kAddedChars) return length;
    return std::max(kAddedChars, length - kAddedChars);
}

// The kept start of `name`, cut back where `continues` says a unit continues a character.
template <typename String, typename Continues>
String KeptName(const String& name, Continues continues) {
    std::size_t keep = KeptNameLength(name.size());
    while (keep > 0 && keep < name.size() && continues(name[keep])) --keep;
    return name.substr(0, keep);
}

}  // namespace filereplace
