// The update's parts a whole-program run cannot reach: the sector map against the simulator's
// own copy, the plan's decisions, the erases' cycles and bounded waits, and an erase that never
// ends inside a whole update (in-process, so the read limit can be small).
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "linksim/flash_chip.h"
#include "tests/support/recording_port.h"
#include "tidewick/erase.h"
#include "tidewick/link.h"
#include "tidewick/operations.h"
#include "tidewick/sector_map.h"
#include "tidewick/settings.h"
#include "tidewick/update_plan.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t k1MiB = 0x100000;
constexpr std::uint32_t k2MiB = 0x200000;
constexpr std::uint32_t k4MiB = 0x400000;

TEST(SectorMap, AgreesWithTheSimulatedChipsAndCoversEachCartridgeOnce) {
    for (std::uint32_t size : {k1MiB, k2MiB, k4MiB}) {
        SCOPED_TRACE(size);
        const std::vector<tidewick::Sector> sectors = tidewick::CartridgeSectors(size);
        EXPECT_EQ(sectors.size(), size == k1MiB ? 16u : size == k2MiB ? 35u : 70u);
        std::uint32_t next = 0;
        for (const tidewick::Sector& s : sectors) {
            EXPECT_EQ(s.start, next);
            const linksim::Sector sim = linksim::SectorOf(s.start % k2MiB);
            EXPECT_EQ(s.start % k2MiB, sim.start) << std::hex << s.start;
            EXPECT_EQ(s.size, sim.size) << std::hex << s.start;
            next = s.start + s.size;
        }
        EXPECT_EQ(next, size);
    }
}

// One cartridge of `size` bytes, each case changing a few bytes of `want` against `have`.
TEST(UpdatePlan, ErasesOnlyWhereABitMustRiseAndPicksTheFasterErase) {
    struct Case {
        const char* name;
        std::uint32_t size;
        Bytes have_fill;  // what the whole cartridge holds: one byte repeated
        std::vector<std::pair<std::uint32_t, std::uint8_t>> have_bytes;
        std::uint8_t want_fill;
        std::vector<std::pair<std::uint32_t, std::uint8_t>> want_bytes;
        std::vector<std::uint32_t> erased;  // sector starts
        std::vector<bool> chip_erase;
        std::uint64_t programmed;
        std::uint64_t unchanged;
    };
    const Case cases[] = {
        {"the same contents", k4MiB, {0x5A}, {}, 0x5A, {}, {}, {false, false}, 0, k4MiB},
        {"bits only fall: programmed without an erase",
         k4MiB,
         {0xFF},
         {{0x1FA001, 0xF0}},
         0xFF,
         {{0x10, 0x00}, {0x1FA001, 0x30}},
         {},
         {false, false},
         2,
         k4MiB - 2},
        // 0x0F -> 0xF0 raises bits: the 8 KB sector is erased and its other non-0xFF byte
        // programmed again; the chip's other sectors are left alone.
        {"a bit must rise",
         k4MiB,
         {0xFF},
         {{0x1FA001, 0x0F}, {0x1FA002, 0x11}},
         0xFF,
         {{0x1FA001, 0xF0}, {0x1FA002, 0x11}},
         {0x1FA000},
         {false, false},
         2,
         k4MiB - 1},
        // Every sector of chip 2 holds data the new contents lack: one chip erase (25 s)
        // beats 35 sector erases.
        {"a whole chip to clear", k4MiB, {0x00}, {}, 0xFF, {}, {}, {true, true}, 0, 0},
        // A 1 MiB cartridge has 16 sectors: 16 s of sector erases beat a 25 s chip erase.
        {"a whole 1 MiB cartridge to clear", k1MiB, {0x00}, {}, 0xFF, {}, {}, {false}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes have(c.size, c.have_fill[0]);
        for (auto [a, v] : c.have_bytes) have[a] = v;
        Bytes want(c.size, c.want_fill);
        for (auto [a, v] : c.want_bytes) want[a] = v;
        const tidewick::UpdatePlan plan = tidewick::PlanUpdate(have, want);
        EXPECT_EQ(plan.chip_erase, c.chip_erase);
        std::vector<std::uint32_t> erased;
        for (const tidewick::SectorWork& w : plan.sectors) {
            if (w.erase) erased.push_back(w.sector.start);
        }
        const tidewick::UpdateTotals totals = tidewick::SumUpdate(plan, c.size);
        if (c.have_fill[0] == 0x00) {
            // Everything is erased.
            EXPECT_EQ(erased.size(), plan.sectors.size());
        } else {
            EXPECT_EQ(erased, c.erased);
        }
        EXPECT_EQ(totals.sectors_erased, erased.size());
        EXPECT_EQ(totals.bytes_programmed, c.programmed);
        EXPECT_EQ(totals.bytes_unchanged, c.unchanged);
    }
}

// Chip 1 of a 2 MiB cartridge where the first `to_erase` 64 KB sectors hold data the image
// lacks, and the next sector already holds `right` bytes the image wants: a chip erase would
// have to program those again.
TEST(UpdatePlan, AChipEraseWhereItBeatsTheSectorEraseAndTheReprogramming) {
    struct Case {
        std::uint32_t to_erase;
        std::uint32_t right;
        bool chip_erase;
    };
    const Case cases[] = {
        {31, 0, true},         // every 64 KB sector: 25 s against 31 s
        {26, 0, true},         // 25 s against 26 s; the others blank in both
        {24, 0, false},        // 24 s of sector erases win
        {26, 0x10000, false},  // 25 s + 64 KB again (about 4 s) against 26 s
        {30, 0x10000, true},   // 29 s against 30 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.to_erase) + " sectors, " + std::to_string(c.right));
        Bytes have(k2MiB, 0xFF);
        Bytes want(k2MiB, 0xFF);
        std::fill(have.begin(), have.begin() + c.to_erase * 0x10000, 0x00);
        std::fill(have.begin() + c.to_erase * 0x10000,
                  have.begin() + c.to_erase * 0x10000 + c.right, 0x12);
        std::fill(want.begin() + c.to_erase * 0x10000,
                  want.begin() + c.to_erase * 0x10000 + c.right, 0x12);
        const tidewick::UpdatePlan plan = tidewick::PlanUpdate(have, want);
        EXPECT_EQ(plan.chip_erase, std::vector<bool>{c.chip_erase});
        const tidewick::UpdateTotals totals = tidewick::SumUpdate(plan, k2MiB);
        EXPECT_EQ(totals.sectors_erased, c.chip_erase ? 35u : c.to_erase);
        EXPECT_EQ(totals.bytes_programmed, c.chip_erase ? c.right : 0u);
    }
}

class EraseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tidewick::LinkerPort = 0x378;
        tidewick::ErrorOccurred = false;
    }
    void TearDown() override {
        tidewick::EraseReadLimit = tidewick::kEraseReadLimit;
        tidewick::ErrorOccurred = false;
    }
};

// What each erase clears, and how each kind of failure ends the wait.
TEST_F(EraseTest, ClearsItsOwnSectorOrChipAndEndsEveryWait) {
    struct Case {
        const char* name;
        bool chip;
        std::uint32_t address;
        linksim::Options options;
        int result;
        std::uint32_t erased_low;
        std::uint32_t erased_high;
    };
    linksim::Options hang;
    hang.erase_hang = true;
    linksim::Options gives_up;
    gives_up.erase_timeout = 1;
    linksim::Options slow;
    slow.erase_reads = 4000;  // within the lowered limit
    linksim::Options unplugged;
    unplugged.unplug_after = 100;  // during the status reads of the erase
    const Case cases[] = {
        {"an 8 KB sector of chip 1", false, 0x1FA123, {}, 0, 0x1FA000, 0x1FBFFF},
        {"a 64 KB sector of chip 2", false, 0x234567, {}, 0, 0x230000, 0x23FFFF},
        {"chip 2", true, 0x2ABCDE, {}, 0, k2MiB, k4MiB - 1},
        {"a slow sector", false, 0x10000, slow, 0, 0x10000, 0x1FFFF},
        {"a sector that never finishes", false, 0x10000, hang, 1, 0, 0},
        {"a chip that never finishes", true, 0x10000, hang, 1, 0, 0},
        // Cleared, but the chip reports its time limit: not taken as done.
        {"a sector past its time limit", false, 0x10000, gives_up, 1, 0x10000, 0x1FFFF},
        {"a linker pulled out meanwhile", false, 0x10000, unplugged, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tidewick::ErrorOccurred = false;
        tidewick::EraseReadLimit = 5000;
        testsupport::SimulatedLink link(c.options);
        link.port().set_recording(false);
        const int result =
            c.chip ? tidewick::EraseChipAt(c.address) : tidewick::EraseSectorAt(c.address);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(tidewick::ErrorOccurred, c.result != 0);
        const linksim::Stats& stats = link.device().stats();
        EXPECT_EQ(stats.chip_erases + stats.sector_erases, 1u);
        EXPECT_EQ(stats.chip_erases, c.chip ? 1u : 0u);
        EXPECT_LE(stats.data_reads, 5000u + 10u);
        if (c.erased_high != 0) {
            EXPECT_EQ(stats.erased.low, c.erased_low);
            EXPECT_EQ(stats.erased.high, c.erased_high);
        } else {
            EXPECT_EQ(stats.erased.count, 0u);
        }
    }
}

// A whole update whose sector erase never finishes: one failure line, and nothing programmed
// from that sector on.
TEST_F(EraseTest, UpdateReportsAHungEraseAndFails) {
    linksim::Options hang;
    hang.erase_hang = true;
    Bytes cart(k4MiB, 0xFF);
    cart[0x30000] = 0x00;  // the image wants 0xFF there: its sector needs an erase
    testsupport::SimulatedLink link(hang, linksim::MakeMemoryStore(cart));
    link.port().set_recording(false);
    tidewick::EraseReadLimit = 5000;
    const std::string path = ::testing::TempDir() + "tidewick_update_hang_" +
                             std::to_string(std::random_device{}()) + ".ngp";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("COPYRIGHT BY SNK CORPORATION", f);
    std::fclose(f);
    tidewick::FileArgument = path.c_str();
    tidewick::YesToAll = true;

    ::testing::internal::CaptureStdout();
    const int result = tidewick::UpdateCartridge();
    const std::string out = ::testing::internal::GetCapturedStdout();
    tidewick::FileArgument = nullptr;
    tidewick::YesToAll = false;
    std::remove(path.c_str());

    EXPECT_EQ(result, 1);
    EXPECT_TRUE(tidewick::ErrorOccurred);
    EXPECT_NE(out.find("\rErase error: sector at 0x030000 did not finish erasing!\n"),
              std::string::npos)
        << out;
    EXPECT_LT(link.device().stats().programmed.high, 0x30000u);
    EXPECT_EQ(link.device().stats().sector_erases, 1u);
}

}  // namespace
