/*
 * Builds cartridge byte images for the tests and moves them to and from files. Erased flash is
 * 0xFF, a generated game is laid in from address 0, and a seeded pattern marks bytes whose
 * survival a test later checks with FirstChangeOutside. MakeCart overwrites a game's last eighth
 * with such a pattern, and Mirrored repeats a small cartridge the way reads from address 0 see it.
 */
#include "tests/ops_rig/cart_images.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tools/image_gen.h"

namespace cartrig {

Bytes Blank(std::uint32_t bytes) {
    return Bytes(bytes, 0xFF);
}

Bytes GameImage(std::uint32_t bytes, const std::string& title) {
    imagegen::ImageSpec spec;
    spec.size_bytes = bytes;
    spec.title = title;
    return imagegen::MakeImage(spec);
}

Bytes CartWith(const Bytes& image, std::uint32_t cart_bytes) {
    Bytes cart = Blank(cart_bytes);
    // The image must be no longer than cart_bytes, since the copy writes into cart without a size
    // check.
    std::copy(image.begin(), image.end(), cart.begin());
    return cart;
}

Bytes MakeCart(std::uint32_t cart_bytes, unsigned game_mbit, bool colour,
               const std::string& title) {
    Bytes cart(cart_bytes, 0xFF);
    // With no game the cartridge stays all 0xFF.
    if (game_mbit == 0) return cart;
    imagegen::ImageSpec spec;
    spec.size_mbit = game_mbit;
    spec.colour = colour;
    spec.title = title;
    const Bytes image = imagegen::MakeImage(spec);
    std::copy(image.begin(), image.end(), cart.begin());
    // Generated games end in erased flash, where save data lives; data there shows which
    // bytes an operation took or left alone.
    const Bytes tail = Pattern(image.size() / 8, 0x5A);
    // For a 0x20000-byte image the tail is 0x4000 bytes, written at 0x1C000-0x1FFFF.
    std::copy(tail.begin(), tail.end(), cart.begin() + std::ptrdiff_t(image.size() - tail.size()));
    return cart;
}

Bytes Pattern(std::size_t count, std::uint8_t seed) {
    Bytes bytes(count);
    // Adding 1 keeps seed 0 from starting the generator at zero, and the same seed always yields
    // the same bytes.
    std::uint32_t x = 0x9E3779B9u * (seed + 1u);
    for (auto& b : bytes) {
        x = x * 1664525u + 1013904223u;
        // Only the top byte is kept, because the low bits of this power-of-two-modulus generator
        // repeat with short periods.
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
}

Bytes Slice(const Bytes& bytes, std::uint32_t first, std::uint32_t count) {
    // first + count must not exceed bytes.size().
    return Bytes(bytes.begin() + first, bytes.begin() + first + count);
}

Bytes Mirrored(const Bytes& cart, std::uint32_t bytes) {
    Bytes out(bytes);
    // A 0x100000-byte cart read as 0x200000 bytes gives cart[5] at address 0x100005.
    for (std::uint32_t i = 0; i < bytes; ++i) out[i] = cart[i % cart.size()];
    return out;
}

long FirstChangeOutside(const Bytes& a, const Bytes& b, std::uint32_t first, std::uint32_t last) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Both ends of [first, last] are skipped.
        if ((i < first || i > last) && a[i] != b[i]) return long(i);
    }
    // If the shorter input matches, the mismatch is reported at its length: 10 bytes against 12
    // bytes gives 10.
    return a.size() == b.size() ? -1 : long(n);
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file gives the same empty result as an empty file.
    if (!in) return {};
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    // The check comes after close, so a failure while flushing is also reported.
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace cartrig
