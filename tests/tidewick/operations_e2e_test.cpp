// The four operations on simulated cartridges: their output as the console finally shows it,
// exit codes, the cartridge and backup files afterwards, and the simulator's counters.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tidewick/tidewick_runner.h"

namespace tidewick_e2e {
namespace {

// Cartridge sizes in bytes. A 4 MiB cartridge has two chips and the smaller ones have one, which
// is why erase counts are checked against k4MiB.
constexpr std::uint32_t k1MiB = 0x100000;
constexpr std::uint32_t k2MiB = 0x200000;
constexpr std::uint32_t k4MiB = 0x400000;

using Operations = TidewickRun;

// Takes the first n bytes. There is no clamping, so n must not exceed bytes.size(); callers pass
// sizes up to the image length, such as 1000 from a 0x1000-byte image.
Bytes Prefix(const Bytes& bytes, std::size_t n) {
    return Bytes(bytes.begin(), bytes.begin() + n);
}

// Each case writes the same 64 KiB image and then runs whatever else the switches ask for. The
// erase, program and checksum output is built once in the loop, and only the text after the write
// differs between cases. So each switch order must lead to the same write coming first.
TEST_F(Operations, WriteThenInfoBackupVerifyWhateverTheSwitchOrder) {
    const Bytes image = SampleImage(0x10000);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::uint32_t cart_size;
        std::string after_write;
    };
    // For a 0x10000-byte file the verify's last progress line is the full size at 100%, followed
    // by the file's checksums.
    const std::string verify_image = "\rVerifying... 0x010000 (100%)\n" + Checksums(image);
    Bytes whole_1mib = image;  // the 1 MiB cartridge after the write
    // Padding with 0xFF is how the rest of the cartridge looks after the erase and write, and it
    // is what a backup of the whole 1 MiB reads back.
    whole_1mib.resize(k1MiB, 0xFF);
    // In the third case, "y" answers the overwrite prompt. On a 1 MiB cartridge the backup's last
    // progress line is 0x0FFF00, the start of the final 256-byte block.
    const Case cases[] = {
        {"/w /v", {"/w", "/v", "game.ngp"}, "", k4MiB, verify_image},
        {"/v /w", {"/v", "/w", "game.ngp"}, "", k4MiB, verify_image},
        // The backup replaces the image just written with the whole cartridge, which the
        // verify then compares.
        {"/b /v /i /w on one file",
         {"/b", "/v", "/i", "/w", "game.ngp"},
         "y",
         k1MiB,
         "License string  : \"COPYRIGHT BY SNK CORPORATION\"\n"
         "Startup address : 0x200040\n"
         "ID code         : 0x0042\n"
         "ID sub-code     : 0x01\n"
         "Color compatable: yes\n"
         "Title           : \"" +
             std::string(image.begin() + 0x24, image.begin() + 0x34) +
             "\"\n"
             "Overwrite file with backup?\n"
             "\rBacking up... 0x0FFF00 (100%)\n" +
             Checksums(whole_1mib) + "\rVerifying... 0x100000 (100%)\n" + Checksums(whole_1mib)},
    };
    // game.ngp is rewritten and the cartridge rebuilt for every case, because the backup case
    // replaces game.ngp with the cartridge's contents.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("game.ngp", image);
        MakeCart(c.cart_size, {});
        Result r = Run(c.args, c.input);
        EXPECT_EQ(Collapse(r.out), kBanner + Filename("game.ngp") + "Erasing...\n" +
                                       "\rProgramming... 0x010000 (100%)\n" + Checksums(image) +
                                       c.after_write);
        EXPECT_EQ(r.exit_code, 0);
        // A one-chip cartridge takes no command for chip 2.
        EXPECT_EQ(r.Stat("chip_erases"), c.cart_size == k4MiB ? 2u : 1u);
        Bytes cart = Cart();
        // The cartridge must hold the image and then 0xFF up to its size, so nothing past the file
        // was programmed.
        EXPECT_EQ(Prefix(cart, image.size()), image);
        EXPECT_EQ(Bytes(cart.begin() + image.size(), cart.end()),
                  Bytes(c.cart_size - image.size(), 0xFF));
    }
    // The last case backed up the 1 MiB cartridge over game.ngp, so the file now equals the whole
    // cartridge.
    EXPECT_EQ(ReadFile("game.ngp"), Cart());
}

// The cartridge already holds the file's image, so a write asks before erasing. Only an uppercase
// Y is tried as yes; n and empty input both skip the erase.
TEST_F(Operations, MatchingCartridgeIdAsksBeforeErasing) {
    const Bytes image = SampleImage(0x10000);
    const std::string ask = "Cartridge ID matches with file, erase first?\n";
    struct Case {
        const char* name;
        std::string input;
        bool erased;
    };
    const Case cases[] = {
        {"n keeps the contents and programs nothing", "n", false},
        {"end of input answers no", "", false},
        {"Y erases", "Y", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("game.ngp", image);
        // MakeCart with the image itself is what makes the cartridge ID match the file.
        MakeCart(k4MiB, image);
        Result r = Run({"/w", "game.ngp"}, c.input);
        EXPECT_EQ(Collapse(r.out), kBanner + Filename("game.ngp") + ask +
                                       (c.erased ? "Erasing...\n" : "") +
                                       "\rProgramming... 0x010000 (100%)\n" + Checksums(image));
        EXPECT_EQ(r.exit_code, 0);
        // A yes erases both chips of the 4 MiB cartridge. A no leaves the contents equal to the
        // file, so not a single byte needs a program command, yet the progress still reaches 100%.
        EXPECT_EQ(r.Stat("chip_erases"), c.erased ? 2u : 0u);
        if (c.erased) {
            EXPECT_GT(r.Stat("program_commands"), 0u);
        } else {
            EXPECT_EQ(r.Stat("program_commands"), 0u);
        }
        EXPECT_EQ(Prefix(Cart(), image.size()), image);
    }
}

// Declining the erase programs over the old contents: the run succeeds only when the cartridge
// ends up holding the file, and a byte only an erase could give ends it with the program error.
TEST_F(Operations, WriteWithoutEraseSucceedsOnlyWhenTheCartridgeEqualsTheFile) {
    const Bytes image = SampleImage(0x10000);
    // Returns the first index at or after `from` whose byte is not 0xFF. There is no bound, so it
    // relies on the sample image having such a byte further on.
    auto first_not_ff = [&image](std::size_t from) {
        while (image[from] == 0xFF) ++from;
        return from;
    };
    // A new build of the same game: a stretch of its code is gone (0xFF).
    const std::size_t blanked = first_not_ff(0x1000);
    Bytes new_build = image;
    std::fill(new_build.begin() + 0x1000, new_build.begin() + 0x2000, 0xFF);
    // Old contents erased in two places only: the file's bytes can be programmed there.
    Bytes worn = image;
    // Eight cartridge bytes at 0x3000 are set to 0xFF. Each of them that the file wants non-0xFF
    // costs one program command; the ones the file also wants as 0xFF cost none.
    std::fill_n(worn.begin() + 0x3000, 8, 0xFF);
    const auto reprogrammed = static_cast<std::uint64_t>(std::count_if(
        image.begin() + 0x3000, image.begin() + 0x3008, [](std::uint8_t b) { return b != 0xFF; }));
    // Guards that the case really programs more than one byte.
    ASSERT_GT(reprogrammed, 1u);
    // In one block, a byte to program and, right after it, a 0xFF the cartridge does not hold.
    const std::size_t programmed = first_not_ff(0x4000);
    const std::size_t after = first_not_ff(programmed + 1);
    Bytes one_programmed = image;
    one_programmed[programmed] = 0xFF;
    Bytes gap_after = image;
    for (std::size_t i = programmed + 1; i <= after; ++i) gap_after[i] = 0xFF;
    struct Case {
        const char* name;
        Bytes cart;
        Bytes file;
        std::size_t error_at;  // 0: none
        std::uint64_t program_commands;
    };
    const Case cases[] = {
        {"a stretch blanked in the new build", image, new_build, blanked, 0},
        {"erased bytes are programmed", worn, image, 0, reprogrammed},
        {"a 0xFF right after a programmed byte", one_programmed, gap_after, after, 1},
    };
    const std::string ask = "Cartridge ID matches with file, erase first?\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("game.ngp", c.file);
        MakeCart(k4MiB, c.cart);
        Result r = Run({"/w", "game.ngp"}, "n");
        // Progress percent is the block address divided by (size - 256) / 100, here 652. For
        // example, a failing block at 0x1000 shows 4096 / 652 = 6%.
        const std::uint32_t divisor = (0x10000 - 256) / 100;
        char end[120];
        if (c.error_at != 0) {
            // Progress is reported per 256-byte block, so the address is rounded down, e.g. 0x40A7
            // becomes 0x4000.
            const auto block = static_cast<unsigned>(c.error_at & ~0xFFu);
            // The error line shows w:0xFF, the value the file asked for, and r:, the old cartridge
            // byte that stayed.
            std::snprintf(end, sizeof end,
                          "\rProgramming... 0x%06X (%u%%)\rProgram error at 0x%06X (w:0xFF, "
                          "r:0x%02X)!\n",
                          block, block / divisor, static_cast<unsigned>(c.error_at),
                          c.cart[c.error_at]);
        } else {
            std::snprintf(end, sizeof end, "\rProgramming... 0x010000 (100%%)\n");
        }
        // Checksums follow only a write that completed.
        const std::string sums = c.error_at != 0 ? "" : Checksums(c.file);
        EXPECT_EQ(Collapse(r.out), kBanner + Filename("game.ngp") + ask + end + sums);
        EXPECT_EQ(r.exit_code, c.error_at != 0 ? 1 : 0);
        EXPECT_EQ(r.Stat("chip_erases"), 0u);
        EXPECT_EQ(r.Stat("program_commands"), c.program_commands);
        if (c.error_at == 0) {
            // Only successful runs check the cartridge, since a failed write leaves it partly
            // programmed.
            EXPECT_EQ(Prefix(Cart(), image.size()), c.file);
        }
    }
}

// Three kinds of header: a 10-byte file too short to hold one, an image whose marker text has one
// byte changed, and an image built with the licensed marker. A "y" or /y goes on with the write;
// "n" or end of input ends the run with exit code 1.
TEST_F(Operations, InvalidHeaderAsksWhetherToContinue) {
    const Bytes short_file = {'C', 'O', 'P', 'Y', 'R', 'I', 'G', 'H', 'T', ' '};
    Bytes licensed = SampleImage(0x1000, true);
    Bytes garbled = SampleImage(0x1000);
    garbled[3] = 'y';
    const std::string ask = "Invalid header found, continue?\n";
    // For the 10-byte file the only progress line is block 0x000000 at 0%.
    const std::string end_short = "Erasing...\n\rProgramming... 0x000000 (0%)\n";
    // 4096 bytes: (4096 - 256) / 100 = 38, and 4096 / 38 = 107.
    const std::string end_4k = "Erasing...\n\rProgramming... 0x001000 (107%)\n";
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::string> args;
        std::string input;
        std::string out;
        int exit_code;
    };
    const Case cases[] = {
        {"short file, n", short_file, {"/w", "f.ngp"}, "n", ask, 1},
        {"short file, end of input", short_file, {"/w", "f.ngp"}, "", ask, 1},
        {"short file, y", short_file, {"/w", "f.ngp"}, "y", ask + end_short, 0},
        {"garbled marker, y", garbled, {"/w", "f.ngp"}, "y", ask + end_4k, 0},
        {"garbled marker with /y asks nothing", garbled, {"/w", "/y", "f.ngp"}, "", end_4k, 0},
        {"licensed marker is valid", licensed, {"/w", "f.ngp"}, "", end_4k, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("f.ngp", c.file);
        // Each case starts without the cart.bin the previous case left.
        Remove("cart.bin");
        Result r = Run(c.args, c.input);
        EXPECT_EQ(Collapse(r.out), kBanner + Filename("f.ngp") + c.out +
                                       (c.exit_code == 0 ? Checksums(c.file) : ""));
        EXPECT_EQ(r.exit_code, c.exit_code);
        if (c.exit_code == 0) {
            EXPECT_EQ(Prefix(Cart(), c.file.size()), c.file);
        } else {
            // A refused header must stop the run before any erase.
            EXPECT_EQ(r.Stat("chip_erases"), 0u);
        }
    }
}

TEST_F(Operations, ByteThatWillNotProgramEndsTheWrite) {
    const Bytes image = SampleImage(0x10000);
    // The stuck option's case expects w:0x55 at 0x000100, so this pins that byte of the sample
    // image.
    ASSERT_EQ(image[0x100], 0x55);
    Bytes cleared = image;  // a byte already 0x00 on the cartridge cannot become 0x5A
    cleared[0x300] = 0x00;
    Bytes wanted = image;
    wanted[0x300] = 0x5A;
    struct Case {
        const char* name;
        std::string opts;
        Bytes cart;
        Bytes file;
        std::vector<std::string> args;
        std::string input;
        std::string out;
        std::uint64_t program_commands;
    };
    const auto programmed_before_0x100 = std::count_if(image.begin(), image.begin() + 0x100,
                                                       [](std::uint8_t b) { return b != 0xFF; });
    // In the first case the stuck byte fails after every non-0xFF byte before 0x100 was programmed
    // once, plus the one failing attempt. In the second case the erase is declined and the other
    // bytes already match, so the only program command is the failing one. Its progress is 0x300 /
    // 652 = 1%.
    const Case cases[] = {
        {"stuck byte",
         "stuck=100",
         {},
         image,
         {"/w", "/y", "game.ngp"},
         "",
         "Erasing...\n\rProgramming... 0x000100 (0%)\rProgram error at 0x000100 (w:0x55, "
         "r:0xA0)!\n",
         static_cast<std::uint64_t>(programmed_before_0x100) + 1},
        {"erase declined over a cleared byte",
         "",
         cleared,
         wanted,
         {"/w", "game.ngp"},
         "n",
         "Cartridge ID matches with file, erase first?\n\rProgramming... 0x000300 (1%)"
         "\rProgram error at 0x000300 (w:0x5A, r:0xA0)!\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("game.ngp", c.file);
        if (c.cart.empty()) {
            Remove("cart.bin");
        } else {
            MakeCart(k4MiB, c.cart);
        }
        // Env carries the simulator's options; the second case leaves them empty.
        Env env;
        env.linksim_opts = c.opts;
        Result r = Run(c.args, c.input, env);
        EXPECT_EQ(Collapse(r.out), kBanner + Filename("game.ngp") + c.out);
        EXPECT_EQ(r.exit_code, 1);
        // The chip takes no command after its time-limit flag until a reset, and none comes
        // between the attempts: one failed program, at the failing byte.
        EXPECT_EQ(r.Stat("program_failures"), 1u);
        EXPECT_EQ(r.Stat("program_commands"), c.program_commands);
    }
}

// The file differs from the cartridge only at 0x012345, where the inverted byte is sure to differ.
// The last progress line is that byte's block, 0x012300. With divisor (0x20000 - 256) / 100 =
// 1308, that is 74496 / 1308 = 56%.
TEST_F(Operations, VerifyStopsAtTheFirstDifference) {
    const Bytes image = SampleImage(0x20000);
    MakeCart(k4MiB, image);
    Bytes file = image;
    file[0x012345] = static_cast<std::uint8_t>(~image[0x012345]);
    WriteFile("game.ngp", file);
    Result r = Run({"/v", "game.ngp"});
    char error[80];
    std::snprintf(error, sizeof error, "\rVerify error at 0x012345 (w:0x%02X, r:0x%02X)!\n",
                  file[0x012345], image[0x012345]);
    EXPECT_EQ(Collapse(r.out),
              kBanner + Filename("game.ngp") + "\rVerifying... 0x012300 (56%)" + error);
    EXPECT_EQ(r.exit_code, 1);
}

// Here the raw output is compared, so every progress segment must appear, one per 256-byte block.
// For 1000 bytes the divisor is (1000 - 256) / 100 = 7, so blocks 256, 512 and 768 show 36%, 73%
// and 109%. Lengths under 256 show one line at 0%, while 256 and 300 also show block 0x100 at
// 100%.
TEST_F(Operations, VerifyProgressLinesForSmallFiles) {
    const Bytes image = SampleImage(0x1000);
    MakeCart(k4MiB, image);
    struct Case {
        std::size_t length;
        std::string out;
        // The default of 0 means only the empty-file case has to give an exit code.
        int exit_code = 0;
    };
    const Case cases[] = {
        // Nothing compared is nothing confirmed.
        {0, "Nothing to verify: the file is empty!\n", 1},
        {1, "\rVerifying... 0x000000 (0%)\n"},
        {255, "\rVerifying... 0x000000 (0%)\n"},
        {256, "\rVerifying... 0x000000 (0%)\rVerifying... 0x000100 (100%)\n"},
        {300, "\rVerifying... 0x000000 (0%)\rVerifying... 0x000100 (100%)\n"},
        {1000,
         "\rVerifying... 0x000000 (0%)\rVerifying... 0x000100 (36%)"
         "\rVerifying... 0x000200 (73%)\rVerifying... 0x000300 (109%)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        WriteFile("part.ngp", Prefix(image, c.length));
        Result r = Run({"/v", "part.ngp"});
        // Only a verify that passed gives the file's checksums.
        const std::string sums = c.exit_code == 0 ? Checksums(Prefix(image, c.length)) : "";
        EXPECT_EQ(r.out, kBanner + Filename("part.ngp") + c.out + sums);
        EXPECT_EQ(r.exit_code, c.exit_code);
    }
}

// With /y no prompt is answered. A zero-byte write still erases both chips, leaves all 4 MiB as
// 0xFF, and prints the checksums of no data.
TEST_F(Operations, EmptyFileWithYesErasesBothChipsAndSucceeds) {
    MakeCart(k4MiB, SampleImage(0x1000));
    WriteFile("empty.ngp", {});
    Result r = Run({"/w", "/y", "empty.ngp"});
    EXPECT_EQ(r.out, kBanner + Filename("empty.ngp") +
                         "Erasing...\n\rProgramming... 0x000000 (0%)\n" + Checksums({}));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.Stat("chip_erases"), 2u);
    EXPECT_EQ(Cart(), Bytes(k4MiB, 0xFF));
}

TEST_F(Operations, BackupIsAsLongAsTheMeasuredCartridge) {
    Bytes marker_again = SampleImage(0x1000);
    // marker_again ends 28 bytes past 2 MiB, where it repeats the image's first 28 bytes.
    marker_again.resize(k2MiB + 28, 0xFF);
    std::copy_n(marker_again.begin(), 28, marker_again.begin() + k2MiB);
    // A blank header cannot be measured: all 4 MiB are kept, so data above 1 MiB is not lost.
    Bytes blank_header = SampleImage(0x1000);
    // Blanks the first 28 bytes and puts a second image at 0x300000.
    std::fill_n(blank_header.begin(), 28, 0xFF);
    blank_header.resize(0x300000, 0xFF);
    const Bytes high_data = SampleImage(0x1000, false, 9);
    blank_header.insert(blank_header.end(), high_data.begin(), high_data.end());
    // Multi-game cartridges: the second header shares the first one's marker text.
    Bytes two_games = SampleImage(k1MiB);
    const Bytes second_game = SampleImage(0x80000, false, 5);
    two_games.insert(two_games.end(), second_game.begin(), second_game.end());
    ASSERT_TRUE(std::equal(second_game.begin(), second_game.begin() + 28, two_games.begin()));
    struct Case {
        const char* name;
        std::uint32_t cart_size;
        Bytes contents;
        std::uint32_t backup_size;  // past the cartridge's own size the backup repeats it
        std::string last_line;
    };
    // In "blank 1 MiB" the cartridge holds nothing, and the 4 MiB backup is its 1 MiB four times
    // over. In the last case the 1.5 MiB of games on a 2 MiB cartridge still gives a 2 MiB backup.
    const Case cases[] = {
        {"1 MiB", k1MiB, SampleImage(k1MiB), k1MiB, "\rBacking up... 0x0FFF00 (100%)\n"},
        {"2 MiB", k2MiB, SampleImage(k2MiB, false, 2), k2MiB, "\rBacking up... 0x1FFF00 (100%)\n"},
        {"4 MiB", k4MiB, SampleImage(0x80000), k4MiB, "\rBacking up... 0x3FFF00 (100%)\n"},
        // Only the marker text repeats; the rest of the header page does not.
        {"4 MiB whose marker text repeats at 2 MiB", k4MiB, marker_again, k4MiB,
         "\rBacking up... 0x3FFF00 (100%)\n"},
        {"4 MiB, blank header, data at 3 MiB", k4MiB, blank_header, k4MiB,
         "\rBacking up... 0x3FFF00 (100%)\n"},
        {"blank 1 MiB", k1MiB, {}, k4MiB, "\rBacking up... 0x3FFF00 (100%)\n"},
        {"4 MiB with a second game at 1 MiB", k4MiB, two_games, k4MiB,
         "\rBacking up... 0x3FFF00 (100%)\n"},
        {"2 MiB with a second game at 1 MiB", k2MiB, two_games, k2MiB,
         "\rBacking up... 0x1FFF00 (100%)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeCart(c.cart_size, c.contents);
        Remove("backup.bin");
        Result r = Run({"/b", "backup.bin"});
        Bytes backup = ReadFile("backup.bin");
        EXPECT_EQ(Collapse(r.out),
                  kBanner + Filename("backup.bin") + c.last_line + Checksums(backup));
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(backup.size(), c.backup_size);
        const Bytes cart = Cart();
        Bytes expected;
        // Repeats the cartridge's bytes until there are at least backup_size of them, then trims.
        // The blank 1 MiB case thus expects four copies.
        while (expected.size() < c.backup_size)
            expected.insert(expected.end(), cart.begin(), cart.end());
        EXPECT_TRUE(backup == Prefix(expected, c.backup_size));
        // The backup fits the cartridge it came from.
        Result v = Run({"/v", "backup.bin"});
        EXPECT_EQ(v.exit_code, 0) << Collapse(v.out);
    }
}

// old.bin already exists as the first 1000 image bytes. The prompt comes even with /y. Declining
// is not a failure: every case exits 0.
TEST_F(Operations, BackupAsksBeforeReplacingAFileEvenWithYes) {
    const Bytes image = SampleImage(0x1000);
    MakeCart(k1MiB, image);
    const Bytes whole = Cart();
    const std::string ask = "Overwrite file with backup?\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::string out;
        std::size_t file_size;
    };
    // Declined, the old file stays and the verify in the same run compares against it.
    const Case cases[] = {
        {"n",
         {"/b", "/v", "old.bin"},
         "n",
         ask + "\rVerifying... 0x000300 (109%)\n" + Checksums(Prefix(image, 1000)),
         1000},
        {"n with /y", {"/y", "/b", "old.bin"}, "n", ask, 1000},
        {"end of input", {"/b", "old.bin"}, "", ask, 1000},
        {"y",
         {"/b", "old.bin"},
         "y",
         ask + "\rBacking up... 0x0FFF00 (100%)\n" + Checksums(whole),
         k1MiB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("old.bin", Prefix(image, 1000));
        Result r = Run(c.args, c.input);
        EXPECT_EQ(Collapse(r.out), kBanner + Filename("old.bin") + c.out);
        EXPECT_EQ(r.exit_code, 0);
        // Declined, the file keeps its 1000 bytes; replaced, it is the whole 1 MiB cartridge.
        EXPECT_EQ(ReadFile("old.bin"), Prefix(Cart(), c.file_size));
    }
}

TEST_F(Operations, FilesThatCannotBeOpenedOrRead) {
    std::filesystem::create_directory(Path("folder"));
    // The FIFO cases cannot run without it, so the test stops here if it cannot be made.
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    // An argument starting with "/" is a switch, so the device is reached through a link.
    std::filesystem::create_symlink("/dev/zero", Path("zero.dev"));
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // Without a file argument there is no Filename line, only the error. A directory, a FIFO and a
    // character device all get the extra "Not a regular file." line.
    const Case cases[] = {
        {{"/w", "none.ngp"}, Filename("none.ngp") + "Can't open file to flash!\n"},
        {{"/w"}, "Can't open file to flash!\n"},
        {{"/v", "none.ngp"}, Filename("none.ngp") + "Can't open file for verify!\n"},
        {{"/v"}, "Can't open file for verify!\n"},
        {{"/b", "no/such/dir.bin"}, Filename("no/such/dir.bin") + "Can't open file!\n"},
        {{"/b"}, "Can't open file!\n"},
        // Refused before the cartridge is touched, and without waiting on a FIFO.
        {{"/v", "folder"},
         Filename("folder") + "Can't open file for verify!\nNot a regular file.\n"},
        {{"/w", "/y", "folder"},
         Filename("folder") + "Can't open file to flash!\nNot a regular file.\n"},
        {{"/v", "fifo"}, Filename("fifo") + "Can't open file for verify!\nNot a regular file.\n"},
        {{"/w", "/y", "fifo"},
         Filename("fifo") + "Can't open file to flash!\nNot a regular file.\n"},
        {{"/w", "/y", "zero.dev"},
         Filename("zero.dev") + "Can't open file to flash!\nNot a regular file.\n"},
        {{"/b", "folder"}, Filename("folder") + "Can't open file!\nNot a regular file.\n"},
    };
    for (const Case& c : cases) {
        // In the cases without a file the last argument is the switch itself.
        SCOPED_TRACE(c.args.back());
        Result r = Run(c.args);
        EXPECT_EQ(r.out, kBanner + c.out);
        EXPECT_EQ(r.exit_code, 1);
        // Every refusal happens before the cartridge is erased.
        EXPECT_EQ(r.Stat("chip_erases"), 0u);
    }
    // Backup to "folder" must not replace the directory, and no case may replace the FIFO.
    EXPECT_TRUE(std::filesystem::is_directory(Path("folder")));
    EXPECT_TRUE(std::filesystem::is_fifo(Path("fifo")));
}

TEST_F(Operations, BackupToAFullDiskFails) {
    MakeCart(k1MiB, SampleImage(k1MiB));
    // An argument starting with "/" is a switch, so the device is reached through a link.
    std::filesystem::create_symlink("/dev/full", Path("full.bin"));
    // "y" answers the overwrite prompt, since the link already exists. /v is also given, yet the
    // run must still end with the write error and exit 1.
    Result r = Run({"/b", "/v", "full.bin"}, "y");
    // Only the start and end of the output are fixed; the progress lines in between are not
    // checked.
    EXPECT_TRUE(r.out.starts_with(kBanner + Filename("full.bin") +
                                  "Overwrite file with backup?\n\rBacking up... 0x000000 (0%)"))
        << r.out;
    EXPECT_TRUE(
        r.out.ends_with(std::string("\rCan't write backup file: ") + std::strerror(ENOSPC) + "!\n"))
        << r.out;
    EXPECT_EQ(r.exit_code, 1);
}

TEST_F(Operations, InfoShowsTheCartridgeHeaderAsItIs) {
    struct Case {
        const char* name;
        bool licensed;
        std::uint8_t colour_mode;
        const char* colour;
    };
    const Case cases[] = {
        {"copyright, colour", false, 0x10, "yes"},
        {"licensed, colour bit among others", true, 0x11, "yes"},
        {"monochrome", false, 0x00, "no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes header = SampleImage(0x1000, c.licensed);
        // The startup address is read as little-endian from 0x1C, so 56 34 12 00 gives 0x123456.
        // The ID code comes from EF BE at 0x20 (0xBEEF), and the sub-code is the byte 0x7A at
        // 0x22.
        const std::uint8_t fields[] = {0x56, 0x34, 0x12, 0x00, 0xEF, 0xBE, 0x7A};
        std::copy(std::begin(fields), std::end(fields), header.begin() + 0x1C);
        // Colour is "yes" for 0x10 and for 0x11, which has another bit set too, and "no" for 0x00.
        header[0x23] = c.colour_mode;
        // The title is copied with its terminating NUL (8 bytes at 0x24), and '!' ends the 16-byte
        // field at 0x33. The expected title is those 16 bytes as they are, NULs and control bytes
        // included.
        const char title[] = "AB\0CD\x01\x7f";
        std::copy(std::begin(title), std::end(title), header.begin() + 0x24);
        header[0x33] = '!';
        MakeCart(k4MiB, header);
        Result r = Run({"/i"});
        EXPECT_EQ(r.out, kBanner + "License string  : \"" +
                             (c.licensed ? " LICENSED" : "COPYRIGHT") +
                             " BY SNK CORPORATION\"\n"
                             "Startup address : 0x123456\n"
                             "ID code         : 0xBEEF\n"
                             "ID sub-code     : 0x7A\n"
                             "Color compatable: " +
                             c.colour + "\nTitle           : \"" +
                             std::string(header.begin() + 0x24, header.begin() + 0x34) + "\"\n");
        EXPECT_EQ(r.exit_code, 0);
    }
}

// Counted, not timed: what one more stretch of a file costs in port accesses, against the
// link's cost rules (SetAddress 12 writes, ReadData and WriteData 2 accesses each; the link
// check a status read, a SetAddress, a control write and three register reads).
TEST_F(Operations, PortAccessesFollowTheCostRules) {
    const Bytes image = SampleImage(0x10000);
    WriteFile("64k.bin", image);
    WriteFile("32k.bin", Prefix(image, 0x8000));
    WriteFile("zero512.bin", Bytes(512, 0x00));
    WriteFile("zero256.bin", Bytes(256, 0x00));
    // 20 accesses per link check.
    constexpr std::uint64_t kLinkCheck = 1 + 12 + 1 + 3 * 2;
    struct Case {
        const char* name;
        std::vector<std::string> more;
        std::vector<std::string> less;
        std::uint64_t difference;
    };
    const Case cases[] = {
        // One address per 256 bytes, the turn to reading, then one sequential read per byte;
        // one more 32 KB block boundary with its link check.
        {"verify of 32 KiB more",
         {"/v", "64k.bin"},
         {"/v", "32k.bin"},
         0x8000 + 128 * (12 + 1) + kLinkCheck},
        // Reset of both chips (6 command cycles), one address, 52 sequential reads, the check
        // that the linker gave them.
        {"info", {"/i"}, {}, 6 * 14 + 12 + 52 * 2 + kLinkCheck},
        // Per programmed byte four command cycles and three status reads (the simulated chip
        // is busy for two); the block's address and the one read in sequence before the
        // first program.
        {"write of 256 programmed bytes more",
         {"/w", "/y", "zero512.bin"},
         {"/w", "/y", "zero256.bin"},
         256 * (4 * 14 + 3 * 2) + 12 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every run starts from the same cartridge, so the costs both runs share cancel in the
        // difference.
        auto accesses = [&](const std::vector<std::string>& args) {
            MakeCart(k4MiB, image);
            Result r = Run(args);
            EXPECT_EQ(r.exit_code, 0) << r.out;
            return r.Stat("port_reads") + r.Stat("port_writes");
        };
        EXPECT_EQ(accesses(c.more) - accesses(c.less), c.difference);
    }
}

}  // namespace
}  // namespace tidewick_e2e
