/*
 * Converts CRC32 and SHA-1 values to hexadecimal text and parses CRC32, SHA-1 and decimal size
 * text back, rejecting anything but bare digits.
 */
#include "dumpcheck/hex.h"

namespace dumpcheck {
namespace {

// Value of one hexadecimal digit in either case, or -1 for any other character, which every parser
// takes as failure.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void AppendHex(std::string* text, std::uint32_t value, int digits, bool upper) {
    const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Most significant nibble first: 0x1A2B with 8 digits, shifts 28 down to 0, gives 00001a2b.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        text->push_back(alphabet[(value >> shift) & 0xF]);
    }
}

}  // namespace

std::string Crc32Hex(std::uint32_t crc, bool upper) {
    std::string text;
    AppendHex(&text, crc, 8, upper);
    return text;
}

std::string Sha1Hex(const Sha1Value& sha1) {
    std::string text;
    for (std::uint8_t byte : sha1) AppendHex(&text, byte, 2, false);
    return text;
}

bool ParseCrc32(std::string_view text, std::uint32_t* crc) {
    // At most 8 digits fit 32 bits, so no digit is shifted out; a short text such as ff gives 255.
    if (text.empty() || text.size() > 8) return false;
    std::uint32_t value = 0;
    for (char c : text) {
        const int digit = DigitValue(c);
        if (digit < 0) return false;
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    *crc = value;
    return true;
}

bool ParseSha1(std::string_view text, Sha1Value* sha1) {
    // Exactly two digits per byte; on a bad digit, the bytes before it are already written.
    if (text.size() != sha1->size() * 2) return false;
    for (std::size_t i = 0; i < sha1->size(); ++i) {
        const int high = DigitValue(text[2 * i]);
        const int low = DigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        (*sha1)[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return true;
}

bool ParseSize(std::string_view text, std::uint64_t* size) {
    // 19 digits always fit in 64 bits; no dump is anywhere near that.
    if (text.empty() || text.size() > 19) return false;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    *size = value;
    return true;
}

}  // namespace dumpcheck
