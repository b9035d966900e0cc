// The checksums against values Python's zlib and hashlib give, and the rules by which a dump is
// found in a DAT's roms.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dumpcheck/dat.h"
#include "dumpcheck/digest.h"
#include "dumpcheck/hex.h"
#include "dumpcheck/match.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace dumpcheck;

// Tests the dump-checking library: DigestOf's size, CRC32 and SHA-1 against fixed values, the
// strict parsers for DAT attributes, MatchDump's order of preference over a list of DatRoms, and
// ReadDat on a small XML file. The helpers build the inputs. Game makes a pseudo-random game, Rom
// turns bytes into a DatRom carrying a chosen subset of digests, and Repeated and Padded make
// overdumps and dumps with 0xFF after the game. MatchDump takes the dump, its digest and the roms,
// and returns a DumpMatch whose rom pointer is null when nothing matched.
Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

TEST(Digest, EqualsPythonsZlibAndHashlib) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* crc32;
        const char* sha1;
    };
    const Case cases[] = {
        {"nothing", {}, "00000000", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"the check string", Text("123456789"), "cbf43926",
         "f7c3bc1d808e04732adf679965ccc34ca7ae3441"},
        {"1 MiB of erased flash", Bytes(0x100000, 0xFF), "956bac74",
         "bf0b121670df23f2cc64302d9f215e7c81187bbb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DumpDigest d = DigestOf(c.bytes);
        EXPECT_EQ(d.size, c.bytes.size());
        EXPECT_EQ(Crc32Hex(d.crc32, false), c.crc32);
        ASSERT_TRUE(d.sha1_known);
        EXPECT_EQ(Sha1Hex(d.sha1), c.sha1);
    }
    // Carried on over pieces it is the CRC32 of the whole.
    const Bytes check = Text("123456789");
    // Crc32 takes the running value first, starting from 0. The first 4 bytes and then the other 5
    // give the same value as all 9 at once.
    EXPECT_EQ(Crc32(Crc32(0, std::span(check).first(4)), std::span(check).subspan(4)), 0xCBF43926u);
}

TEST(Hex, DatAttributesAreReadStrictly) {
    std::uint32_t crc = 0;
    EXPECT_TRUE(ParseCrc32("CBF43926", &crc));
    EXPECT_EQ(crc, 0xCBF43926u);
    // ParseCrc32 accepts up to 8 hex digits in either case, so "abc" gives 0xABC. An empty string,
    // nine digits, a non-hex character, a leading space or a 0x prefix all fail.
    EXPECT_TRUE(ParseCrc32("abc", &crc));
    EXPECT_EQ(crc, 0xABCu);
    for (const char* bad : {"", "123456789", "12g4", " 1234", "0x12"}) {
        EXPECT_FALSE(ParseCrc32(bad, &crc)) << bad;
    }
    Sha1Value sha1{};
    // Upper-case input is accepted; Sha1Hex always prints lower case.
    EXPECT_TRUE(ParseSha1("F7C3BC1D808E04732ADF679965CCC34CA7AE3441", &sha1));
    EXPECT_EQ(Sha1Hex(sha1), "f7c3bc1d808e04732adf679965ccc34ca7ae3441");
    // A SHA-1 needs exactly 40 hex digits: 39, 41 or a non-hex character fail.
    for (const char* bad :
         {"f7c3bc1d808e04732adf679965ccc34ca7ae344", "f7c3bc1d808e04732adf679965ccc34ca7ae34411",
          "x7c3bc1d808e04732adf679965ccc34ca7ae3441"}) {
        EXPECT_FALSE(ParseSha1(bad, &sha1)) << bad;
    }
    std::uint64_t size = 0;
    EXPECT_TRUE(ParseSize("4194304", &size));
    EXPECT_EQ(size, 4194304u);
    // Only plain decimal that fits 64 bits is taken. A sign, an exponent, a hex prefix or a
    // 20-digit value above 2^64 fail.
    for (const char* bad : {"", "-1", "1e3", "0x100", "99999999999999999999"}) {
        EXPECT_FALSE(ParseSize(bad, &size)) << bad;
    }
}

// A game of `size` bytes that is neither blank nor repeats itself.
Bytes Game(std::size_t size, std::uint8_t seed) {
    Bytes game(size);
    // Seeds a 32-bit state from `seed` and keeps the top byte of each linear congruential step, so
    // each seed gives its own sequence.
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::uint8_t& b : game) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return game;
}

DatRom Rom(const std::string& game, const Bytes& bytes, bool sha1, bool crc, bool size) {
    const DumpDigest d = DigestOf(bytes);
    DatRom rom;
    rom.game = game;
    // Only the chosen digests are set and the rest stay unset, so a case can list a rom with a
    // CRC32 but no size.
    if (sha1) rom.sha1 = d.sha1;
    if (crc) rom.crc32 = d.crc32;
    if (size) rom.size = d.size;
    return rom;
}

Bytes Repeated(const Bytes& bytes, int times) {
    Bytes out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

Bytes Padded(const Bytes& bytes, std::size_t size) {
    Bytes out = bytes;
    // The added bytes are 0xFF, the erased-flash value the blank-tail cases look for.
    out.resize(size, 0xFF);
    return out;
}

TEST(MatchDump, Sha1FirstThenCrc32AndSizeThenTheStartOfALongerDump) {
    const Bytes small = Game(0x8000, 1), other = Game(0x8000, 2), big = Game(0x10000, 3);
    DatRom small_wrong_sha1 = Rom("small, other SHA-1", small, false, true, true);
    // Carries small's CRC32 and size but another game's SHA-1. A SHA-1 mismatch must outweigh a
    // CRC32 match.
    small_wrong_sha1.sha1 = DigestOf(other).sha1;
    struct Case {
        const char* name;
        Bytes dump;
        std::vector<DatRom> roms;
        MatchKind kind;
        std::string game;
        MatchedBy by;
        std::uint64_t length;
    };
    // The overdump cases are whole copies of a rom, and the match reports that rom's length.
    // Padded(big, 0x40000) is 0x10000 bytes of game followed by 0x30000 of 0xFF, which is a
    // BlankTail. Two copies followed by 0xFF fit neither rule, so they match nothing.
    const Case cases[] = {
        {"by SHA-1, before an earlier match by CRC32",
         small,
         {Rom("crc", small, false, true, true), Rom("sha1", small, true, false, false)},
         MatchKind::Whole,
         "sha1",
         MatchedBy::Sha1,
         0x8000},
        {"by CRC32 and size",
         small,
         {Rom("crc", small, false, true, true)},
         MatchKind::Whole,
         "crc",
         MatchedBy::Crc32AndSize,
         0x8000},
        {"a CRC32 without a size is not enough",
         small,
         {Rom("crc", small, false, true, false)},
         MatchKind::None,
         "",
         MatchedBy::Sha1,
         0},
        {"a rom's SHA-1 decides over its CRC32",
         small,
         {small_wrong_sha1},
         MatchKind::None,
         "",
         MatchedBy::Sha1,
         0},
        {"a listed size that differs is another rom",
         small,
         {[&] {
             DatRom r = Rom("sized", small, true, true, true);
             r.size = 0x8001;
             return r;
         }()},
         MatchKind::None,
         "",
         MatchedBy::Sha1,
         0},
        {"overdump: the shortest repeat is the cartridge",
         Repeated(small, 4),
         {Rom("twice", Repeated(small, 2), true, true, true), Rom("once", small, true, true, true)},
         MatchKind::Overdump,
         "once",
         MatchedBy::Sha1,
         0x8000},
        {"overdump by CRC32 and size",
         Repeated(small, 2),
         {Rom("once", small, false, true, true)},
         MatchKind::Overdump,
         "once",
         MatchedBy::Crc32AndSize,
         0x8000},
        {"the whole dump wins over its start",
         Repeated(small, 2),
         {Rom("once", small, true, true, true), Rom("twice", Repeated(small, 2), true, true, true)},
         MatchKind::Whole,
         "twice",
         MatchedBy::Sha1,
         0x10000},
        {"erased flash after the game",
         Padded(big, 0x40000),
         {Rom("big", big, true, true, true)},
         MatchKind::BlankTail,
         "big",
         MatchedBy::Sha1,
         0x10000},
        {"a repeat, then erased flash: neither",
         Padded(Repeated(small, 2), 0x20000),
         {Rom("small", small, true, true, true)},
         MatchKind::None,
         "",
         MatchedBy::Sha1,
         0},
        {"data after the listed length",
         big,
         {Rom("half", Bytes(big.begin(), big.begin() + 0x8000), true, true, true)},
         MatchKind::None,
         "",
         MatchedBy::Sha1,
         0},
        // Erased flash repeats itself and is blank everywhere: no game of erased bytes.
        {"a blank dump",
         Bytes(0x20000, 0xFF),
         {Rom("blank", Bytes(0x8000, 0xFF), true, true, true)},
         MatchKind::None,
         "",
         MatchedBy::Sha1,
         0},
        {"no roms", small, {}, MatchKind::None, "", MatchedBy::Sha1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DumpMatch m = MatchDump(c.dump, DigestOf(c.dump), c.roms);
        EXPECT_EQ(m.kind, c.kind);
        // When nothing matches, only the null rom is checked; the by and length fields of those
        // cases are not compared.
        if (c.kind == MatchKind::None) {
            EXPECT_EQ(m.rom, nullptr);
            continue;
        }
        ASSERT_NE(m.rom, nullptr);
        EXPECT_EQ(m.rom->game, c.game);
        EXPECT_EQ(m.by, c.by);
        EXPECT_EQ(m.length, c.length);
    }
}

TEST(ReadDat, TakesEveryRomOfAGameOrMachineAndLeavesOutWhatItCannotRead) {
    // The process id in the name keeps parallel runs of this test apart.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("dumpcheck_test_" + std::to_string(getpid())))
            .string();
    // The second rom has a negative size, a non-hex crc and a two-digit sha1, so all three are
    // left unset. The &amp; entity must be decoded. The rom outside any game or machine is not
    // taken, which is why three roms are expected.
    std::ofstream(path)
        << "<?xml version=\"1.0\"?>\n"
           "<datafile><header><name>x</name></header>\n"
           "<game name=\"A &amp; B\"><rom name=\"a\" size=\"32768\" crc=\"CBF43926\""
           " sha1=\"F7C3BC1D808E04732ADF679965CCC34CA7AE3441\" status=\"verified\"/>"
           "<rom name=\"b\" size=\"-1\" crc=\"xyz\" sha1=\"12\"/></game>\n"
           "<machine name=\"M\"><rom name=\"m\" size=\"7\"/></machine>\n"
           "<rom name=\"stray\" size=\"1\"/></datafile>\n";
    std::vector<DatRom> roms;
    std::string problem;
    ASSERT_TRUE(ReadDat(path, &roms, &problem)) << problem;
    std::remove(path.c_str());
    ASSERT_EQ(roms.size(), 3u);
    EXPECT_EQ(roms[0].game, "A & B");
    EXPECT_EQ(roms[0].status, "verified");
    EXPECT_EQ(roms[0].size, 32768u);
    EXPECT_EQ(roms[0].crc32, 0xCBF43926u);
    ASSERT_TRUE(roms[0].sha1);
    EXPECT_EQ(Sha1Hex(*roms[0].sha1), "f7c3bc1d808e04732adf679965ccc34ca7ae3441");
    EXPECT_EQ(roms[1].game, "A & B");
    EXPECT_FALSE(roms[1].size || roms[1].crc32 || roms[1].sha1);
    EXPECT_EQ(roms[2].game, "M");
    EXPECT_EQ(roms[2].size, 7u);
}

}  // namespace
