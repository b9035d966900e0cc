// /u on simulated cartridges: it leaves byte for byte what /w leaves, erasing and programming
// only what differs, combines with the other switches, and no fault ends it as a success.
#include <signal.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/tidewick/tidewick_runner.h"

namespace tidewick_e2e {
namespace {

constexpr std::uint32_t k1MiB = 0x100000;
constexpr std::uint32_t k2MiB = 0x200000;
constexpr std::uint32_t k4MiB = 0x400000;
constexpr std::uint32_t k4Mbit = 0x80000;
// DetectLinker's accesses: before the last of them the linker is simply not found.
constexpr std::uint64_t kDetectAccesses = 20;
constexpr std::uint64_t kReleaseAccesses = 4;

Bytes Padded(Bytes bytes, std::uint32_t size) {
    bytes.resize(size, 0xFF);
    return bytes;
}

// `base` with the 64 KB sector at `start` taken from `other`.
Bytes WithSector(Bytes base, const Bytes& other, std::uint32_t start) {
    std::copy(other.begin() + start, other.begin() + start + 0x10000, base.begin() + start);
    return base;
}

std::uint64_t CountNotErased(const Bytes& bytes) {
    return static_cast<std::uint64_t>(
        std::count_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0xFF; }));
}

class Update : public TidewickRun {
  protected:
    // The cartridge /w /y leaves with `image` on a cartridge of `size` bytes. /w erases both
    // chips first, so what the cartridge held before does not matter; one run per image.
    const Bytes& AfterWrite(const std::string& key, const Bytes& image, std::uint32_t size) {
        auto it = written_.find(key);
        if (it != written_.end()) return it->second;
        MakeCart(size, {0x00});
        WriteFile("game.ngp", image);
        const Result r = Run({"/w", "/y", "game.ngp"});
        EXPECT_EQ(r.exit_code, 0) << r.out;
        return written_[key] = Cart();
    }

    Result UpdateWith(const Bytes& cart, const Bytes& image, const Env& env = {},
                      const std::vector<std::string>& more = {}) {
        WriteFile("cart.bin", cart);
        WriteFile("game.ngp", image);
        std::vector<std::string> args = {"/u", "/y"};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back("game.ngp");
        return Run(args, "", env);
    }

  private:
    std::map<std::string, Bytes> written_;
};

TEST_F(Update, LeavesWhatWriteLeavesWithOnlyTheWorkThatDiffers) {
    const Bytes a = SampleImage(k4MiB, false, 1);
    const Bytes b = SampleImage(k4MiB, false, 2);
    const Bytes small = SampleImage(k4Mbit, false, 3);
    const Bytes game16 = SampleImage(k2MiB, false, 4);
    const Bytes other16 = SampleImage(k2MiB, true, 5);
    // A cartridge whose header was erased and never written again (an update stopped there):
    // its size cannot be told until the image's header is on it.
    Bytes headless8 = Padded(SampleImage(k1MiB, false, 6), k1MiB);
    std::fill(headless8.begin(), headless8.begin() + 0x10000, 0xFF);
    Bytes headless16 = Padded(game16, k2MiB);
    std::fill(headless16.begin(), headless16.begin() + 0x10000, 0xFF);

    struct Case {
        const char* name;
        Bytes cart;
        Bytes image;
        std::string key;  // the image and cartridge size, for the /w run
        std::uint64_t sector_erases;
        std::uint64_t chip_erases;
        std::uint64_t programs;
    };
    const Case cases[] = {
        {"the same 32 Mbit image again", a, a, "a", 0, 0, 0},
        // The sector from another game has bits that must rise: one sector erase, then that
        // sector's bytes of the image.
        {"one 64 KB sector of a 32 Mbit image changed", WithSector(a, b, 0x50000), a, "a", 1, 0,
         CountNotErased(Bytes(a.begin() + 0x50000, a.begin() + 0x60000))},
        {"a 4 Mbit game onto a blank 32 Mbit cartridge", Bytes(k4MiB, 0xFF), small, "small", 0, 0,
         CountNotErased(small)},
        // Chip 1 is erased whole; chip 2's last sectors are blank already, so its 24 others
        // take sector erases (24 s against 25 s).
        {"a 4 Mbit game onto a cartridge holding a 32 Mbit game", b, small, "small", 24, 1,
         CountNotErased(small)},
        {"a different 32 Mbit game", b, a, "a", 24, 1, CountNotErased(a)},
        // 28 of the chip's 35 sectors hold data: one chip erase (25 s) beats 28 sector erases.
        {"16 Mbit: another 16 Mbit game", game16, other16, "other16", 0, 1,
         CountNotErased(other16)},
        {"16 Mbit: a 4 Mbit game over a 16 Mbit one", game16, small, "small16", 0, 1,
         CountNotErased(small)},
        // Taken for 32 Mbit at first (a blank header tells no size), measured again once the
        // image's header is on it: the mirror above the end, whose erase would clear the
        // cartridge's start, is never erased or programmed.
        {"8 Mbit without a header: a 4 Mbit game", headless8, small, "small8", 0, 1,
         CountNotErased(small)},
        {"16 Mbit without a header: a 4 Mbit game", headless16, small, "small16", 0, 1,
         CountNotErased(small)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto size = static_cast<std::uint32_t>(c.cart.size());
        const Bytes written = AfterWrite(c.key, c.image, size);
        const Result r = UpdateWith(c.cart, c.image);
        EXPECT_EQ(r.exit_code, 0) << Collapse(r.out);
        EXPECT_TRUE(Cart() == written) << "the cartridge differs from what /w leaves";
        EXPECT_EQ(r.Stat("sector_erases"), c.sector_erases);
        EXPECT_EQ(r.Stat("chip_erases"), c.chip_erases);
        EXPECT_EQ(r.Stat("program_commands"), c.programs);
        EXPECT_NE(Collapse(r.out).find("\nUpdated: "), std::string::npos) << Collapse(r.out);
    }
}

// Nothing to do: one read of the cartridge as /b reads it, no erase, no program, no verify.
TEST_F(Update, TheSameImageAgainCostsOneRead) {
    const Bytes image = SampleImage(k2MiB);
    const Result r = UpdateWith(Padded(image, k4MiB), image);
    EXPECT_EQ(r.exit_code, 0);
    const std::string out = Collapse(r.out);
    const std::string expected = kBanner + Filename("game.ngp") +
                                 "\rReading... 0x3FFF00 (100%)\n"
                                 "Updated: 0 sectors erased, 0 bytes programmed, 4194304 "
                                 "unchanged, ";
    EXPECT_EQ(out.substr(0, expected.size()), expected);
    const std::string tail = " s.\n" + Checksums(image);
    EXPECT_TRUE(out.ends_with(tail)) << out;
    EXPECT_EQ(r.Stat("program_commands") + r.Stat("sector_erases") + r.Stat("chip_erases"), 0u);
    // Every byte once, and no more than the size test's sample pages (at most 3 x 32 pages of
    // 256 bytes) and the link checks' reads beside.
    EXPECT_GE(r.Stat("flash_reads"), k4MiB);
    EXPECT_LT(r.Stat("flash_reads"), k4MiB + 3 * 32 * 256 + 1000);
    // One address load per 256 bytes: 12 writes and a control write, then the run.
    EXPECT_LT(r.Stat("port_reads") + r.Stat("port_writes"), k4MiB + k4MiB / 256 * 14);
}

TEST_F(Update, ProgressVerifyAndSummaryOfOneChangedSector) {
    const Bytes image = SampleImage(k1MiB);
    // Two bytes of the sector at 0x20000 differ: one has bits that must rise, one is erased.
    std::uint32_t at = 0x20000;
    while (image[at] == 0x00 || image[at] == 0xFF || image[at + 1] == 0xFF) ++at;
    Bytes cart = image;
    cart[at] = static_cast<std::uint8_t>(~image[at]);
    cart[at + 1] = 0xFF;
    const Result r = UpdateWith(cart, image);
    EXPECT_EQ(r.exit_code, 0);
    const std::uint64_t sector_bytes =
        CountNotErased(Bytes(image.begin() + 0x20000, image.begin() + 0x30000));
    const std::string expected = kBanner + Filename("game.ngp") +
                                 "\rReading... 0x0FFF00 (100%)\n"
                                 "\rUpdating... 0x100000 (100%)\n"
                                 "\rVerifying... 0x030000 (100%)\n"
                                 "Updated: 1 sector erased, " +
                                 std::to_string(sector_bytes) + " bytes programmed, " +
                                 std::to_string(k1MiB - 2) + " unchanged, ";
    const std::string out = Collapse(r.out);
    EXPECT_EQ(out.substr(0, expected.size()), expected);
    EXPECT_EQ(Cart(), image);
    EXPECT_EQ(r.Stat("sector_erases"), 1u);
}

// A sector only erased is taken as erased on its status, which proves the erase only where a
// byte read bit 7 as 0 before. Where none did, the sector is read back.
TEST_F(Update, AnErasedSectorWhoseStatusCannotTellIsReadBack) {
    struct Case {
        const char* name;
        std::uint8_t held;  // every byte of the sector at 0x30000 before, wanted 0xFF
        bool read_back;
    };
    const Case cases[] = {
        {"bit 7 clear: the status proves the erase", 0x70, false},
        {"bit 7 set everywhere: the status cannot tell", 0xF0, true},
    };
    const Bytes image = SampleImage(0x30000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes cart = Padded(image, k1MiB);
        std::fill(cart.begin() + 0x30000, cart.begin() + 0x40000, c.held);
        const Result r = UpdateWith(cart, image);
        EXPECT_EQ(r.exit_code, 0) << Collapse(r.out);
        EXPECT_EQ(Cart(), Padded(image, k1MiB));
        EXPECT_EQ(r.Stat("sector_erases"), 1u);
        EXPECT_EQ(r.Stat("program_commands"), 0u);
        EXPECT_EQ(Collapse(r.out).find("\rVerifying... 0x040000 (100%)\n") != std::string::npos,
                  c.read_back)
            << Collapse(r.out);
    }
}

TEST_F(Update, RunsFirstWithTheOtherSwitchesAndNeverWithW) {
    const Bytes image = SampleImage(0x10000);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string after;  // what follows the update's summary line
    };
    const Case cases[] = {
        {"/v /u",
         {"/v", "/u", "/y"},
         Checksums(image) + "\rVerifying... 0x010000 (100%)\n" + Checksums(image)},
        {"/i /u",
         {"/i", "/u", "/y"},
         Checksums(image) +
             "License string  : \"COPYRIGHT BY SNK CORPORATION\"\n"
             "Startup address : 0x200040\n"
             "ID code         : 0x0042\n"
             "ID sub-code     : 0x01\n"
             "Color compatable: yes\n"
             "Title           : \"" +
             std::string(image.begin() + 0x24, image.begin() + 0x34) + "\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeCart(k4MiB, {});
        WriteFile("game.ngp", image);
        std::vector<std::string> args = c.args;
        args.push_back("game.ngp");
        const Result r = Run(args);
        EXPECT_EQ(r.exit_code, 0) << r.out;
        const std::string out = Collapse(r.out);
        const std::size_t summary = out.find("Updated: ");
        ASSERT_NE(summary, std::string::npos) << out;
        EXPECT_EQ(out.substr(out.find('\n', summary) + 1), c.after);
        EXPECT_EQ(Cart(), Padded(image, k4MiB));
    }

    // Refused before the port is touched: one line, exit 1, the cartridge as it was.
    for (const auto& args : {std::vector<std::string>{"/w", "/u", "game.ngp"},
                             std::vector<std::string>{"/U", "-write", "game.ngp"}}) {
        MakeCart(k4MiB, {0x12});
        const Result r = Run(args);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out,
                  kBanner + Filename("game.ngp") + "Switches /w and /u cannot be used together!\n");
        EXPECT_EQ(r.Stat("port_writes"), 0u);
        EXPECT_EQ(Cart()[0], 0x12);
    }
}

// The checks of /w come first, with its texts; the update decides its erases itself, so the
// question about a matching cartridge ID is not asked.
TEST_F(Update, ChecksAsWriteDoesBeforeAnythingChanges) {
    const Bytes game = SampleImage(0x10000);
    Bytes headerless = game;
    std::fill(headerless.begin(), headerless.begin() + 28, 0x00);
    struct Case {
        const char* name;
        std::uint32_t cart_size;
        Bytes image;  // empty: no such file
        std::string input;
        std::string said;
        int exit_code;
    };
    const Case cases[] = {
        {"no file", k4MiB, {}, "", "Can't open file to flash!\n", 1},
        {"larger than the cartridge", k1MiB, SampleImage(k2MiB), "",
         "\rFile is larger than the cartridge (0x200000 > 0x100000 bytes)!\n", 1},
        {"invalid header, n", k4MiB, headerless, "n", "Invalid header found, continue?\n", 1},
        {"invalid header, y", k4MiB, headerless, "y", "Invalid header found, continue?\n", 0},
        {"the cartridge's own ID", k4MiB, game, "", "\rReading... 0x3FFF00 (100%)\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes cart = Padded(game, c.cart_size);
        WriteFile("cart.bin", cart);
        if (c.image.empty()) {
            Remove("game.ngp");
        } else {
            WriteFile("game.ngp", c.image);
        }
        const Result r = Run({"/u", "game.ngp"}, c.input);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
        const std::string out = Collapse(r.out);
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        EXPECT_EQ(out.find("erase first?"), std::string::npos) << out;
        if (c.exit_code != 0) {
            EXPECT_EQ(Cart(), cart);
        } else {
            EXPECT_EQ(Cart(), Padded(c.image, c.cart_size));
        }
    }
}

// A byte that will not program, an erase past its time limit: the failure line, exit 1.
TEST_F(Update, ChipFaultsEndInFailure) {
    const Bytes a = SampleImage(k4MiB, false, 1);
    const Bytes b = SampleImage(k4MiB, false, 2);
    const Bytes one_sector = WithSector(a, b, 0x50000);
    std::uint32_t stuck = 0x50000;
    while (a[stuck] == 0xFF) ++stuck;
    char stuck_hex[16];
    std::snprintf(stuck_hex, sizeof stuck_hex, "%06X", stuck);
    struct Case {
        const char* name;
        Bytes cart;
        std::string opts;
        std::string said;
    };
    const Case cases[] = {
        {"a byte that cannot be programmed", one_sector, "stuck=" + std::string(stuck_hex),
         "\rProgram error at 0x" + std::string(stuck_hex) + " (w:0x"},
        {"a sector erase past its time limit", one_sector, "erase-timeout=1",
         "\rErase error: sector at 0x050000 did not finish erasing!\n"},
        // Chip 1 is erased whole, then chip 2 sector by sector.
        {"a chip erase past its time limit", b, "erase-timeout=1",
         "\rErase error: chip 1 did not finish erasing!\n"},
        {"a later sector erase past its time limit", b, "erase-timeout=3",
         "\rErase error: sector at 0x210000 did not finish erasing!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Env env;
        env.linksim_opts = c.opts;
        const Result r = UpdateWith(c.cart, a, env);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.out.find(c.said), std::string::npos) << Collapse(r.out);
        EXPECT_EQ(r.out.find("Updated:"), std::string::npos);
    }
}

// A stop on request ends the update at its next safe point, as it ends /w: "Interrupted!",
// exit 128 + the signal, never the summary.
TEST_F(Update, StopsOnRequestWhereverItIs) {
    const Bytes image = SampleImage(k2MiB, false, 1);
    Bytes headerless = image;
    std::fill(headerless.begin(), headerless.begin() + 28, 0x00);
    struct Case {
        const char* name;
        int sig;
        Bytes image;
        std::vector<std::string> args;
        std::string wait_for;
    };
    const Case cases[] = {
        {"SIGINT while it reads", SIGINT, image, {"/u", "/y"}, "\rReading... 0x"},
        {"SIGTERM while it programs", SIGTERM, image, {"/u", "/y"}, "\rUpdating... 0x"},
        {"SIGHUP at the question", SIGHUP, headerless, {"/u"}, "continue?\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeCart(k4MiB, SampleImage(k4MiB, false, 2));
        const Bytes before = Cart();
        WriteFile("game.ngp", c.image);
        std::vector<std::string> args = c.args;
        args.push_back("game.ngp");
        Session s = StartSession(args);
        ASSERT_GT(s.pid, 0);
        // Its progress lines fill the pipe, which is read again only after the signal.
        ASSERT_TRUE(ReadUntil(&s, c.wait_for)) << s.out;
        kill(s.pid, c.sig);
        const Result r = Finish(&s);
        EXPECT_EQ(r.exit_code, 128 + c.sig);
        EXPECT_TRUE(r.out.ends_with("\rInterrupted!\n")) << Collapse(r.out);
        EXPECT_EQ(r.out.find("Updated:"), std::string::npos);
        if (c.wait_for != "\rUpdating... 0x") {
            EXPECT_TRUE(Cart() == before) << "changed before the update began";
        }
    }
}

// The linker pulled out at points spread over a whole update, on a 1 MiB cartridge whose one
// sector needs an erase and whose other sectors need only programming: never a success unless
// the unplug came after the update had ended.
TEST_F(Update, NoUpdateSucceedsOnASilentLinker) {
    const Bytes image = Padded(SampleImage(0x28000, false, 8), k1MiB);
    Bytes cart = Padded(SampleImage(0x20000, false, 8), k1MiB);
    std::uint32_t at = 0x10000;
    while (image[at] == 0x00) ++at;
    cart[at] = static_cast<std::uint8_t>(~image[at]);
    WriteFile("cart.bin", cart);
    WriteFile("game.ngp", image);
    const Result clean = Run({"/u", "/y", "game.ngp"});
    ASSERT_EQ(clean.exit_code, 0) << clean.out;
    ASSERT_EQ(Cart(), image);
    ASSERT_EQ(clean.Stat("sector_erases"), 1u);
    const std::uint64_t total = clean.Stat("port_reads") + clean.Stat("port_writes");

    std::vector<std::uint64_t> points = {0, 10, kDetectAccesses, 70, 90};
    for (double f :
         {0.001, 0.01, 0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.95, 0.99, 0.999}) {
        points.push_back(100 + static_cast<std::uint64_t>(static_cast<double>(total - 100) * f));
    }
    for (std::uint64_t back : {30, 20, 10, 5, 4, 0}) points.push_back(total - back);
    int failures = 0;
    for (std::uint64_t n : points) {
        SCOPED_TRACE("unplug-after=" + std::to_string(n));
        Env env;
        env.linksim_opts = "unplug-after=" + std::to_string(n);
        const Result r = UpdateWith(cart, image, env);
        if (r.exit_code == 0) {
            EXPECT_GE(n + kReleaseAccesses, total) << "success on a run the unplug cut short";
            EXPECT_EQ(Cart(), image);
            continue;
        }
        ++failures;
        EXPECT_EQ(r.exit_code, 1) << r.out;
        const bool said =
            n < kDetectAccesses
                ? r.out.find("could not be found at port") != std::string::npos
                : r.out.find("\rFlash Linker stopped answering at 0x") != std::string::npos;
        EXPECT_TRUE(said) << Collapse(r.out);
        EXPECT_EQ(r.out.find("Updated:"), std::string::npos);
    }
    std::cout << "unplug points: " << points.size() << ", failures: " << failures << "\n";
}

}  // namespace
}  // namespace tidewick_e2e
