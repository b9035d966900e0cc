// The arithmetic rules an end-to-end run cannot pin down on its own: the header hash, the
// port number rule and the progress percentage at the edges.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tidewick/command_line.h"
#include "tidewick/header.h"
#include "tidewick/progress.h"

namespace {

std::vector<std::uint8_t> Bytes(const char* text) {
    return std::vector<std::uint8_t>(text, text + std::strlen(text));
}

TEST(HeaderHash, BothMarkersAreValidAndNearMissesAreNot) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool valid;
    };
    std::vector<std::uint8_t> long_copyright = Bytes("COPYRIGHT BY SNK CORPORATION and more");
    const Case cases[] = {
        {"copyright", Bytes("COPYRIGHT BY SNK CORPORATION"), true},
        {"licensed", Bytes(" LICENSED BY SNK CORPORATION"), true},
        {"only the first 28 bytes count", long_copyright, true},
        {"one letter folded", Bytes("COPYRIGHT BY SNK CORPORATIOn"), false},
        {"licensed without its space", Bytes("LICENSED BY SNK CORPORATION "), false},
        {"27 bytes, the last missing", Bytes("COPYRIGHT BY SNK CORPORATIO"), false},
        {"empty file", {}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tidewick::IsValidHeaderHash(tidewick::HeaderHash(c.bytes)), c.valid) << c.name;
    }
    EXPECT_EQ(tidewick::HeaderHash(Bytes("COPYRIGHT BY SNK CORPORATION")), 0xE8D446C4u);
    EXPECT_EQ(tidewick::HeaderHash(Bytes(" LICENSED BY SNK CORPORATION")), 0xDC4446C4u);
}

TEST(HeaderHash, MissingBytesCountAsAllBitsSet) {
    // 28 missing bytes: h = (h << 1) ^ 0xFFFFFFFF, 28 times.
    std::uint32_t h = 0;
    for (int i = 0; i < 28; ++i) h = (h << 1) ^ 0xFFFFFFFFu;
    EXPECT_EQ(tidewick::HeaderHash({}), h);
}

TEST(ParsePortNumber, DecimalOrHexadecimalUpToTheHighestBase) {
    struct Case {
        const char* text;
        bool accepted;
        std::uint32_t port;
    };
    const Case cases[] = {
        {"888", true, 888},
        {"632", true, 632},
        {"0888", true, 888},  // leading zeros stay decimal
        {"0", true, 0},
        {"0x378", true, 0x378},
        {"0X3bc", true, 0x3BC},
        {"0xd010", true, 0xD010},
        {"65531", true, 0xFFFB},
        {"0xFFFB", true, 0xFFFB},
        {"0x0000000378", true, 0x378},
        // Past the highest base: the registers above it would wrap round to port 0.
        {"65532", false, 0},
        {"0xFFFC", false, 0},
        {"66424", false, 0},  // 0x378 once cut to 16 bits
        {"4294967296", false, 0},
        {"99999999999999999999999999", false, 0},
        // Signs, spaces and other characters anywhere.
        {"-64648", false, 0},  // 0x378 modulo 2^16
        {"-1", false, 0},
        {"+888", false, 0},
        {" 888", false, 0},
        {"888 ", false, 0},
        {"888abc", false, 0},
        {"0x378g", false, 0},
        {"abc", false, 0},
        {"0x", false, 0},
        {"x378", false, 0},
        {"0o777", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t port = 12345;
        EXPECT_EQ(tidewick::ParsePortNumber(c.text, &port), c.accepted) << '"' << c.text << '"';
        EXPECT_EQ(port, c.accepted ? c.port : 12345u) << '"' << c.text << '"';
    }
}

TEST(Progress, PercentagesAtTheEdgesOfTheTotals) {
    struct Case {
        std::uint32_t total;
        std::uint32_t offset;
        int percent;
    };
    const Case cases[] = {
        // The cartridge sizes end at 100, at the last block and at the total itself.
        {0x100000, 0x0FFF00, 100},
        {0x200000, 0x1FFF00, 100},
        {0x200000, 0x200000, 100},
        {0x400000, 0x3FFF00, 100},
        {0x400000, 0x000100, 0},
        // Other totals end elsewhere.
        {1000, 256, 36},
        {1000, 768, 109},
        // Below 256 bytes the subtraction wraps round: always 0.
        {0, 0, 0},
        {255, 0, 0},
        // 256 to 355 bytes: the divisor is 0; the last block shows 100.
        {256, 0, 0},
        {256, 256, 100},
        {300, 256, 100},
        {355, 256, 100},
        {356, 256, 256},
    };
    for (const Case& c : cases) {
        std::uint32_t divisor = tidewick::ProgressDivisor(c.total);
        EXPECT_EQ(tidewick::ProgressPercent(c.offset, divisor), c.percent)
            << "total " << c.total << " offset " << c.offset;
    }
}

}  // namespace
