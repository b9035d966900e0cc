// Saving and restoring the save-data area through the click handlers, with a stand-in window
// answering the dialogs, on a simulated cartridge file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cartloom/link/flash.h"
#include "cartloom/ops/handlers.h"
#include "cartloom/ops/image_header.h"
#include "cartloom/ops/operation_state.h"
#include "cartloom/ops/save_area.h"
#include "tests/ops_rig/checksum_line.h"
#include "tests/ops_rig/ops_rig.h"

using namespace cartrig;
using Log = std::vector<std::string>;

// Tests the save-data and restore-data click handlers against a simulated cartridge file held by
// an OpsRig, whose window answers the dialogs from queued answers and file names taken in order.
// Every test builds a cartridge with MakeCart and calls FirstTick before clicking, so the start-up
// header read is already done and is not part of the checked log. The checks cover the log lines
// since the last mark, the byte ranges the cartridge served, the link's erase and program
// counters, and globals such as SaveBlocks, DataBlocks and ImageFile. A save may only read. A
// restore may change only the area, and every refusal or failure must leave the cartridge as it
// was.
TEST(SaveData, SavesTheAreaAtTheEndOfTheGameWithinTheFirstChip) {
    struct Case {
        const char* name;
        std::uint32_t cart_bytes;
        unsigned game_mbit;
        std::string title;
        int item;
        std::uint32_t area_start;
        std::uint32_t area_bytes;
        std::string proposed_name;
        std::string read;  // every byte the flow read, header and probes included
    };
    // In the third case the 4 Mbit game ends at 0x80000, so its 64K area starts at 0x70000. That
    // read runs straight into the probe block at 080000 and is reported as one range,
    // 070000-087fff. The slash in the title becomes an underscore in the proposed file name.
    const Case cases[] = {
        {"32K of a 16 Mbit game", k16Mbit, 16, "SAMPLE GAME", 0, 0x1F8000, 0x8000, "SAMPLE GAME",
         "000000-0000ff 080000-087fff 100000-107fff 1f8000-1fffff"},
        // The area ends with the first chip, not with the game on the second (whose first block
        // the size probe reads).
        {"128K of a 32 Mbit game", k32Mbit, 32, "SAMPLE GAME", 2, 0x1E0000, 0x20000, "SAMPLE GAME",
         "000000-0000ff 080000-087fff 100000-107fff 1e0000-207fff"},
        {"64K of a 4 Mbit game, title with a slash", k16Mbit, 4, "RACE/RALLY", 1, 0x70000, 0x10000,
         "RACE_RALLY", "000000-0000ff 070000-087fff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes cart = MakeCart(c.cart_bytes, c.game_mbit, true, c.title);
        OpsRig rig(cart);
        rig.FirstTick();
        StandInWindow& w = rig.window();
        const std::string path = rig.Path("save.bin");
        // One size answer and one path are queued; w.unexpected must stay empty, so the save may
        // open no dialog beyond the size choice and the file dialog.
        w.save_answers = {Ok(c.item)};
        w.files = {path};
        SaveDataClick();
        EXPECT_TRUE(w.unexpected.empty());
        EXPECT_EQ(w.size_titles, std::vector<std::string>{c.title});
        EXPECT_EQ(w.file_dialog_names, std::vector<std::string>{c.proposed_name});
        // The chosen item is a power of two: item 0 gives 1, item 1 gives 2, item 2 gives 4,
        // matching the 32K, 64K and 128K areas.
        EXPECT_EQ(SaveBlocks, 1u << c.item);
        // The end of the game's data, lowered to the first chip's end.
        EXPECT_EQ(DataBlocks, (c.area_start + c.area_bytes) / kBlock);

        EXPECT_EQ(ReadBytes(path), Slice(cart, c.area_start, c.area_bytes));
        const std::string size = std::to_string(c.area_bytes);
        // The Kbits line divides the byte count by 1024, so 0x8000 bytes reads "32Kbits". The
        // process-time lines are expected with "#", so the test does not depend on how long the
        // save took.
        EXPECT_EQ(rig.LogSince(),
                  (Log{"File Name : " + path,
                       std::to_string(c.area_bytes / 1024) + "Kbits file saving...",
                       "Process time = # Sec", "File Save Completed", "File size = " + size,
                       "Process time = # Sec", "File Verify Completed",
                       ChecksumLine(Slice(cart, c.area_start, c.area_bytes)), "", "", ""}));
        // Saving only reads: no program command, no erase of any kind, and every cartridge byte is
        // unchanged.
        EXPECT_EQ(rig.cart().ReadRanges(), c.read);
        EXPECT_EQ(rig.stats().program_commands, 0u);
        EXPECT_EQ(rig.stats().sector_erases + rig.stats().chip_erases, 0u);
        EXPECT_EQ(rig.Cart(), cart);
        rig.cart().Report(c.name);
    }
}

TEST(SaveData, TheSizeChoiceSurvivesACancel) {
    OpsRig rig(MakeCart(k16Mbit, 16));
    rig.FirstTick();
    StandInWindow& w = rig.window();
    // The first click takes item 1 and the path; the second click gets only a cancel, at its size
    // dialog.
    w.save_answers = {Ok(1), Cancel()};
    w.files = {rig.Path("save.bin")};
    SaveDataClick();
    // Marks the log here so LogSince holds only what the cancelled second click wrote.
    rig.Mark();
    SaveDataClick();
    EXPECT_TRUE(w.unexpected.empty());
    // The second dialog opens on item 1, the choice made by the first click, even though that
    // click is then cancelled.
    EXPECT_EQ(w.size_items_shown, (std::vector<int>{0, 1}));
    EXPECT_EQ(rig.LogSince(), (Log{"Save Data Cancel", ""}));
    EXPECT_EQ(rig.cart().BytesRead(), std::uint64_t{256 + 2 * kBlock});  // the first header read
}

TEST(SaveData, WithoutAHeaderNothingIsAskedOrRead) {
    for (const std::uint32_t stale_blocks : {0u, 128u}) {
        SCOPED_TRACE(stale_blocks == 0 ? "after start" : "left from a 32 Mbit game");
        OpsRig rig(MakeCart(k16Mbit, 0));
        rig.FirstTick();
        // Set after FirstTick, so the click sees the stale block count and not whatever start-up
        // left; with no header the handler must ignore it.
        DataBlocks = stale_blocks;
        SaveDataClick();
        EXPECT_TRUE(rig.window().size_titles.empty());  // no size dialog
        EXPECT_EQ(rig.LogSince(), (Log{"No NGPC Cart found!!!", "Save Data Area Error!!!", ""}));
        // Only the 256-byte header is read, so the handler stops before any probe or area read.
        EXPECT_EQ(rig.cart().ReadRanges(), "000000-0000ff");
    }
}

TEST(RestoreData, ErasesWritesAndVerifiesTheAreaAndNothingElse) {
    struct Case {
        const char* name;
        std::uint32_t cart_bytes;
        unsigned game_mbit;
        std::uint32_t file_bytes;
        std::uint32_t area_start;
        std::uint64_t sector_erases;
        std::uint32_t erased_low;  // the chip erases whole sectors
    };
    const Case cases[] = {
        {"64K on a 4 Mbit game", k16Mbit, 4, 0x10000, 0x70000, 16, 0x70000},
        // The 32 KB below the area share its 64 KB sector: they are erased and written back.
        {"32K on a 4 Mbit game", k16Mbit, 4, 0x8000, 0x78000, 8, 0x70000},
        {"32K on a 16 Mbit game", k16Mbit, 16, 0x8000, 0x1F8000, 8, 0x1F8000},
        // The header read ends on the second chip; the area is still the end of the first.
        {"128K on a 32 Mbit game", k32Mbit, 32, 0x20000, 0x1E0000, 32, 0x1E0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes cart = MakeCart(c.cart_bytes, c.game_mbit);
        OpsRig rig(cart);
        rig.FirstTick();
        const Bytes save = Pattern(c.file_bytes, 7);
        StandInWindow& w = rig.window();
        w.files = {rig.WriteFile("save.bin", save)};
        std::vector<std::string> captions;  // Label2 while the cartridge is worked on
        // Samples the operation caption at every port read and keeps only changes, so the list
        // gives the phases in the order the cartridge saw them, without repeats.
        rig.cart().on_port_read = [&] {
            const std::string& now = w.operation_caption;
            if (!now.empty() && (captions.empty() || captions.back() != now)) {
                captions.push_back(now);
            }
        };
        RestoreDataClick();
        EXPECT_EQ(captions,
                  (std::vector<std::string>{"Erase Save Data Area...", "Save Data Writing...",
                                            "File Verifying..."}));

        const std::uint32_t last = c.area_start + c.file_bytes - 1;
        const Bytes after = rig.Cart();
        EXPECT_EQ(Slice(after, c.area_start, c.file_bytes), save);
        // FirstChangeOutside gives -1 when no byte outside area_start..last differs. The sector
        // bytes erased below a 32K area must therefore have been written back unchanged.
        EXPECT_EQ(FirstChangeOutside(cart, after, c.area_start, last), -1L);
        const std::string size = "File size = " + std::to_string(c.file_bytes);
        EXPECT_EQ(rig.LogSince(), (Log{size, "Process time = # Sec", "Save Data Write Completed",
                                       size, "Process time = # Sec", "File Verify Completed",
                                       ChecksumLine(save), "", ""}));
        const linksim::Stats& s = rig.stats();
        EXPECT_EQ(s.sector_erases, c.sector_erases);
        EXPECT_EQ(s.chip_erases, 0u);
        // The erase spans from the start of the lowest sector touched to the area's last byte, and
        // every programmed address lies inside that span.
        EXPECT_EQ(s.erased.low, c.erased_low);
        EXPECT_EQ(s.erased.high, last);
        EXPECT_GE(s.programmed.low, c.erased_low);
        EXPECT_LE(s.programmed.high, last);
        EXPECT_EQ(s.program_failures, 0u);
        EXPECT_EQ(DataBlocks, (c.area_start + c.file_bytes) / kBlock);
        EXPECT_EQ(ImageFile, nullptr);
        rig.cart().Report(c.name);
    }
}

TEST(RestoreData, AProgramErrorStopsTheWriteAndTheVerifyFindsIt) {
    const Bytes save = Pattern(0x10000, 9);
    // The first byte of the pattern that differs from erased flash is where the first program
    // command lands. Its offset from the area start 0x70000 is handed to the link as the stuck
    // address.
    const auto first_programmed =
        std::find_if(save.begin(), save.end(), [](std::uint8_t b) { return b != 0xFF; });
    const std::uint32_t stuck = 0x70000 + std::uint32_t(first_programmed - save.begin());
    const Bytes cart = MakeCart(k16Mbit, 4);
    char options[32];
    std::snprintf(options, sizeof options, "stuck=%x", stuck);
    OpsRig rig(cart, options);
    rig.FirstTick();
    rig.window().files = {rig.WriteFile("save.bin", save)};
    RestoreDataClick();
    // The write stops at the first block; the verify still runs and finds it.
    EXPECT_EQ(rig.LogSince(),
              (Log{"File size = 65536", "Write Cart error at 0", "Save Data Write Abort!!!",
                   "File size = 65536", "Verify Cart error at 0", "File Verify Abort!!!", "", ""}));
    EXPECT_GT(rig.stats().program_failures, 0u);
    // Programming never went past the stuck address.
    EXPECT_LE(rig.stats().programmed.high, stuck);
    // Even after the failed write, nothing outside the 4 Mbit game's last 64K has changed.
    EXPECT_EQ(FirstChangeOutside(cart, rig.Cart(), 0x70000, 0x7FFFF), -1L);
    EXPECT_EQ(ImageFile, nullptr);
}

TEST(RestoreData, ARefusedFileErasesAndWritesNothing) {
    struct Case {
        const char* name;
        unsigned game_mbit;
        std::uint32_t file_bytes;  // 0: the file dialog is cancelled
        std::uint32_t stale_blocks;
        Log log;
    };
    const Case cases[] = {
        {"40000 bytes", 4, 40000, 0, {"file size error!!!"}},
        {"file dialog cancelled", 4, 0, 0, {}},
        // Erasing it would start below address 0.
        {"longer than the data",
         4,
         0x88000,
         0,
         {"File size = 557056", "file size over data area!!!", ""}},
        {"no header, stale size",
         0,
         0x8000,
         64,
         {"File size = 32768", "No NGPC Cart found!!!", "Save Data Area Error!!!", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes cart = MakeCart(k16Mbit, c.game_mbit);
        OpsRig rig(cart);
        rig.FirstTick();
        DataBlocks = c.stale_blocks;
        if (c.file_bytes == 0) {
            rig.window().files = {std::nullopt};
        } else {
            rig.window().files = {rig.WriteFile("save.bin", Pattern(c.file_bytes, 3))};
        }
        RestoreDataClick();
        EXPECT_EQ(rig.LogSince(), c.log);
        EXPECT_EQ(rig.stats().sector_erases + rig.stats().chip_erases, 0u);
        EXPECT_EQ(rig.stats().program_commands, 0u);
        EXPECT_EQ(rig.Cart(), cart);
        EXPECT_EQ(ImageFile, nullptr);
        // Each refusal must leave the RestoreData button enabled again, with no ImageFile left
        // open.
        EXPECT_TRUE(rig.window().enabled["RestoreData"]);
    }
}

TEST(RestoreData, AnEraseTimeOutEndsTheRestore) {
    OpsRig rig(MakeCart(k16Mbit, 4), "erase-hang");
    rig.FirstTick();
    EraseReadLimit = 100000;  // the full wait is the link's own test; here it would take seconds
    rig.window().files = {rig.WriteFile("save.bin", Pattern(0x10000, 5))};
    RestoreDataClick();
    EXPECT_EQ(rig.LogSince(), (Log{"File size = 65536", "Erase Data Error!!!", ""}));
    EXPECT_EQ(rig.stats().sector_erases, 1u);  // the first time-out ends the erase
    EXPECT_EQ(rig.stats().program_commands, 0u);
    EXPECT_EQ(ImageFile, nullptr);
    // After the time-out the button is usable again and no ImageFile is left open.
    EXPECT_TRUE(rig.window().enabled["RestoreData"]);
}
