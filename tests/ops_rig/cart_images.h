// Cartridge contents and files for the operations' tests: generated games, blank flash,
// patterns, and the comparisons the tests make on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cartrig {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kBlock = 0x8000;
inline constexpr std::uint32_t k16Mbit = 0x200000;
inline constexpr std::uint32_t k32Mbit = 0x400000;

Bytes Blank(std::uint32_t bytes);
// A game image of `bytes` (whole 32 KB blocks) with a marker header, colour, and `title`.
Bytes GameImage(std::uint32_t bytes, const std::string& title = "SAMPLE GAME");
// A blank cartridge of `cart_bytes` with `image` from address 0.
Bytes CartWith(const Bytes& image, std::uint32_t cart_bytes);
// A cartridge of `cart_bytes` holding a generated game of `game_mbit` (0: no game, all blank),
// with data up to its last byte and erased flash after it.
Bytes MakeCart(std::uint32_t cart_bytes, unsigned game_mbit, bool colour = true,
               const std::string& title = "SAMPLE GAME");
// `count` bytes of a pattern that differs from any generated game.
Bytes Pattern(std::size_t count, std::uint8_t seed);
// Bytes [first, first + count) of `bytes`.
Bytes Slice(const Bytes& bytes, std::uint32_t first, std::uint32_t count);
// The first `bytes` of a cartridge read from address 0, where a small cartridge repeats itself.
Bytes Mirrored(const Bytes& cart, std::uint32_t bytes);
// The first address where a and b differ outside [first, last], or -1.
long FirstChangeOutside(const Bytes& a, const Bytes& b, std::uint32_t first, std::uint32_t last);
// A file's contents (empty when it cannot be read), and a new file; the latter throws when the
// file cannot be written.
Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);

}  // namespace cartrig
