// Info, Erase and Backup through their click handlers, with a stand-in window answering the
// dialogs, on a simulated cartridge file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cartloom/ops/dump_file.h"
#include "cartloom/ops/handlers.h"
#include "cartloom/ops/operation_state.h"
#include "tests/ops_rig/checksum_line.h"
#include "tests/ops_rig/ops_rig.h"

using namespace cartrig;
using Log = std::vector<std::string>;

namespace {

// Builds the quoted form a title takes in the log. Colour games get the prefix color and the
// others get bw, so Caption(true, "SAMPLE GAME") yields color "SAMPLE GAME" with the title in
// double quotes.
std::string Caption(bool colour, const std::string& title) {
    return (colour ? "color \"" : "bw \"") + title + '"';
}

// What a blank cartridge's first page reads as: a monochrome game named with 13 bytes 0xFF,
// each of which is the character U+00FF.
std::string BlankCaption() {
    std::string title;
    // Each character takes two bytes in UTF-8, so the 13-character title is 26 bytes long.
    for (int i = 0; i < 13; ++i) title += "\xC3\xBF";
    return Caption(false, title);
}

// The caption of the sample colour title, shared by every case below that makes a colour game; the
// monochrome case builds its own caption.
const std::string kSample = Caption(true, "SAMPLE GAME");

}  // namespace

// Each case expects two log lines: the game's size, caption and " Cart found", then an empty line.
// The size is the game's and not the cartridge's, so an 8 Mbit game on a 32 Mbit cartridge logs
// 8M. A cartridge with no header logs only the failure line. Info must also leave its button
// enabled and send no program or erase command.
TEST(Info, LogsSizeColourAndTitleAndTouchesNothing) {
    struct Case {
        const char* name;
        std::uint32_t cart_bytes;
        unsigned game_mbit;
        bool colour;
        Log log;
    };
    const std::string found = " Cart found";
    const Case cases[] = {
        {"16 Mbit colour game", k16Mbit, 16, true, {"16M " + kSample + found, ""}},
        {"8 Mbit bw game on 32 Mbit",
         k32Mbit,
         8,
         false,
         {"8M " + Caption(false, "SAMPLE GAME") + found, ""}},
        {"32 Mbit game", k32Mbit, 32, true, {"32M " + kSample + found, ""}},
        {"4 Mbit game on 16 Mbit", k16Mbit, 4, true, {"4M " + kSample + found, ""}},
        {"no header", k16Mbit, 0, true, {"No NGPC Cart found!!!", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpsRig rig(MakeCart(c.cart_bytes, c.game_mbit, c.colour));
        rig.FirstTick();
        InfoClick();
        EXPECT_EQ(rig.LogSince(), c.log);
        EXPECT_TRUE(rig.window().enabled["Info"]);
        EXPECT_EQ(rig.stats().program_commands, 0u);
        EXPECT_EQ(rig.stats().sector_erases + rig.stats().chip_erases, 0u);
        rig.cart().Report(c.name);
    }
}

// The erase answer is queued before the click, and that answer alone decides the outcome. A 16
// Mbit cartridge expects one chip erase and a 32 Mbit one expects two. After OK the cartridge must
// read as Blank of its size, and after Cancel it must be byte-for-byte unchanged.
TEST(Erase, AsksFirstAndErasesEveryChipOnlyWhenConfirmed) {
    struct Case {
        const char* name;
        std::uint32_t cart_bytes;
        bool confirm;
        Log log;
        std::uint64_t chip_erases;
    };
    const Case cases[] = {
        {"16 Mbit, OK", k16Mbit, true, {"Erase All Data Ok", ""}, 1},
        {"32 Mbit, OK", k32Mbit, true, {"Erase All Data Ok", ""}, 2},
        {"Cancel", k32Mbit, false, {"Erase All Data Cancel", ""}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes cart = MakeCart(c.cart_bytes, 16);
        OpsRig rig(cart);
        rig.FirstTick();
        rig.window().erase_answers = {c.confirm};
        EraseClick();
        EXPECT_TRUE(rig.window().unexpected.empty());
        EXPECT_EQ(rig.LogSince(), c.log);
        EXPECT_EQ(rig.stats().chip_erases, c.chip_erases);
        EXPECT_EQ(rig.stats().program_commands, 0u);
        EXPECT_EQ(rig.stats().sector_erases, 0u);
        EXPECT_EQ(rig.Cart(), c.confirm ? Blank(c.cart_bytes) : cart);
        rig.cart().Report(c.name);
    }
}

TEST(Backup, ProposesTheDetectedSizeSavesVerifiesAndBecomesTheCurrentImage) {
    struct Case {
        const char* name;
        std::uint32_t cart_bytes;
        unsigned game_mbit;
        int proposed;  // item the dialog opens with
        int choice;    // item chosen, -1 to keep the proposal
        std::string size_line;
        Log header_lines;  // logged by the header read
        std::string proposed_name;
    };
    const Case cases[] = {
        {"16 Mbit game", k16Mbit, 16, 2, -1, "16M " + kSample, {}, "SAMPLE GAME"},
        // Past its end a cartridge reads as its start again, for the save and the verify alike.
        {"32M over a 16 Mbit cart", k16Mbit, 16, 2, 3, "32M " + kSample, {}, "SAMPLE GAME"},
        {"8 Mbit game on 32 Mbit", k32Mbit, 8, 1, -1, "8M " + kSample, {}, "SAMPLE GAME"},
        // Nothing tells where a game would end: the whole cartridge is proposed, under no name.
        {"no header", k32Mbit, 0, 3, -1, "32M " + BlankCaption(), {"No NGPC Cart found!!!"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes cart = MakeCart(c.cart_bytes, c.game_mbit);
        OpsRig rig(cart);
        rig.FirstTick();
        StandInWindow& w = rig.window();
        // The dialog must open with the detected size, not with what was chosen last time.
        w.backup_item = c.proposed == 0 ? 1 : 0;
        const std::string path = rig.Path("backup.ngp");
        // A negative choice presses OK with the proposed item untouched; otherwise OK is pressed
        // after picking the case's item.
        w.backup_answers = {c.choice < 0 ? Ok() : Ok(c.choice)};
        w.files = {path};
        BackupClick();
        EXPECT_TRUE(w.unexpected.empty());
        EXPECT_EQ(w.size_items_shown, std::vector<int>{c.proposed});
        EXPECT_EQ(w.file_dialog_names, std::vector<std::string>{c.proposed_name});

        const int item = c.choice < 0 ? c.proposed : c.choice;
        // Item 3, for example, gives 16 << 3 = 128 blocks, logged as 128 / 4 = 32Mbits, with a
        // file size of 128 * kBlock bytes.
        const std::uint32_t blocks = 16u << item;
        // Only the header-less case logs anything before the size line, namely its failure line.
        Log log = c.header_lines;
        log.insert(log.end(),
                   {c.size_line, "File Name : " + path,
                    std::to_string(blocks / 4) + "Mbits file saving...", "Process time = # Sec",
                    "File Save Completed", "File size = " + std::to_string(blocks * kBlock),
                    "Process time = # Sec", "File Verify Completed",
                    ChecksumLine(Mirrored(cart, blocks * kBlock)), "", ""});
        EXPECT_EQ(rig.LogSince(), log);
        EXPECT_EQ(ReadBytes(path), Mirrored(cart, blocks * kBlock));
        // The backup becomes the window's current image.
        EXPECT_EQ(OpenDialog1FileName, path);
        EXPECT_EQ(rig.stats().program_commands, 0u);
        EXPECT_EQ(rig.stats().sector_erases + rig.stats().chip_erases, 0u);
        // A backup only reads, so the cartridge must end unchanged.
        EXPECT_EQ(rig.Cart(), cart);
        rig.cart().Report(c.name);
    }
}

// When Cancel is pressed in the size dialog, no size line is logged. When the file dialog returns
// no file, the size was already chosen, so its line comes first. Either way no file under the
// proposed name may appear, and Backup must be enabled again.
TEST(Backup, CancelledInEitherDialogWritesNothing) {
    for (const bool in_size_dialog : {true, false}) {
        SCOPED_TRACE(in_size_dialog ? "size dialog" : "file dialog");
        OpsRig rig(MakeCart(k16Mbit, 16));
        rig.FirstTick();
        StandInWindow& w = rig.window();
        w.backup_answers = {in_size_dialog ? Cancel() : Ok()};
        if (!in_size_dialog) w.files = {std::nullopt};
        BackupClick();
        EXPECT_TRUE(w.unexpected.empty());
        Log log;
        if (!in_size_dialog) log.push_back("16M " + kSample);
        log.insert(log.end(), {"Backup Cancel!!!", ""});
        EXPECT_EQ(rig.LogSince(), log);
        EXPECT_FALSE(std::filesystem::exists(rig.Path("SAMPLE GAME")));
        EXPECT_TRUE(w.enabled["Backup"]);
    }
}

TEST(Backup, StopWhileBlock5IsReadKeepsTheBlocksSavedSoFarOnANewName) {
    const Bytes cart = MakeCart(k16Mbit, 16);
    OpsRig rig(cart);
    rig.FirstTick();
    // A click on Stop arrives while block 5 is read; the window sees it at its next pump.
    bool clicked = false, pending = false;
    // The hook runs on every port read and records a single click. It reacts only while an
    // operation is busy and the latched address lies in block 5, the range from 5 * kBlock up to 6
    // * kBlock.
    rig.cart().on_port_read = [&] {
        const std::uint32_t addr = rig.cart().device().LatchedAddress();
        if (clicked || !Busy || addr < 5 * kBlock || addr >= 6 * kBlock) return;
        clicked = pending = true;
    };
    // Stop is delivered from the window's pump rather than from inside the port read, so the
    // handler sees it only where it pumps.
    rig.window().on_pump = [&] {
        if (pending) StopClick();
        pending = false;
    };
    const std::string path = rig.Path("stopped.ngp");
    rig.window().backup_answers = {Ok()};
    rig.window().files = {path};
    BackupClick();
    EXPECT_TRUE(clicked);
    // Blocks 0 to 5 are kept, so block 5 is still finished before the Stop takes effect. Six
    // blocks measure 196608 bytes, which makes kBlock 32768 bytes.
    EXPECT_EQ(ReadBytes(path), Slice(cart, 0, 6 * kBlock));
    EXPECT_EQ(
        rig.LogSince(),
        (Log{"16M " + kSample, "File Name : " + path, "16Mbits file saving...", "Stop process !!!",
             "File Save Abort!!!", "File size = 196608", "Process time = # Sec",
             "File Verify Completed", ChecksumLine(Slice(cart, 0, 6 * kBlock)), "", ""}));
    // After the abort the progress bar is back at 0 and no image file is left open.
    EXPECT_EQ(rig.window().bar_position, 0);
    EXPECT_EQ(ImageFile, nullptr);
    rig.cart().Report("stop while block 5 is read");
}

// The file's folder does not exist, so creating the file fails.
TEST(Backup, AFileThatCannotBeCreatedIsReportedBeforeAnyBlockIsRead) {
    OpsRig rig(MakeCart(k16Mbit, 16));
    rig.FirstTick();
    const std::string path = rig.Path("no-such-folder/backup.ngp");
    rig.window().backup_answers = {Ok()};
    rig.window().files = {path};
    BackupClick();
    EXPECT_EQ(rig.LogSince(), (Log{"16M " + kSample, "File Name : " + path, "File Open Error!!!",
                                   "Backup Cancel!!!", ""}));
    // 256 + 2 * 32768 = 65792 bytes, the size of the header read.
    EXPECT_EQ(rig.cart().BytesRead(), std::uint64_t{256 + 2 * kBlock});  // the header read only
    EXPECT_EQ(ImageFile, nullptr);
    EXPECT_TRUE(rig.window().enabled["Backup"]);
}

// On Linux, /dev/full opens but fails every write for lack of space. The log therefore ends at the
// abort, with no size or verify lines.
TEST(Backup, AFullDiskAbortsTheSave) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    OpsRig rig(MakeCart(k16Mbit, 16));
    rig.FirstTick();
    rig.window().backup_answers = {Ok()};
    rig.window().files = {"/dev/full"};
    BackupClick();
    EXPECT_EQ(rig.LogSince(), (Log{"16M " + kSample, "File Name : /dev/full",
                                   "16Mbits file saving...", "File Save Abort!!!", ""}));
    EXPECT_EQ(rig.window().bar_position, 0);
    EXPECT_EQ(ImageFile, nullptr);
    EXPECT_TRUE(rig.window().enabled["Backup"]);
}

// Characters that are reserved or control characters each become one underscore, per character and
// not per byte: the two-byte sequence \xC2\x85 turns into a single underscore. Spaces are trimmed
// at both ends. A name of only dots becomes underscores, so .. cannot name the parent folder. Dots
// inside a name are kept, as is the two-byte letter in the Latin-1 case. An empty title stays
// empty.
TEST(DumpFileName, MakesAFileNameOfAnyTitle) {
    struct Case {
        const char* name;
        std::string title;
        std::string file;
    };
    const Case cases[] = {
        {"plain", "SAMPLE GAME", "SAMPLE GAME"},
        {"slash makes no path", "A/B", "A_B"},
        {"reserved characters", "W:\\X*Y?<Z>|\"", "W__X_Y__Z___"},
        {"control characters", "T\tU\x7F\xC2\x85V", "T_U__V"},
        {"padding", "  PADDED   ", "PADDED"},
        {"parent folder", "..", "__"},
        {"dots inside stay", "V1.2", "V1.2"},
        {"Latin-1 letters stay", "CAF\xC3\x89", "CAF\xC3\x89"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DumpFileName(c.title), c.file);
    }
}
