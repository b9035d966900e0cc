// The checksum line after a passed verify and the DAT line for a whole image, with checksums
// computed beforehand by Python's zlib and hashlib: a 1 MiB game backed up as 32M, a DAT that
// lists it, lists something else, or is broken.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cartloom/ops/handlers.h"
#include "cartloom/ops/operation_state.h"
#include "dumpcheck/verdict.h"
#include "tests/ops_rig/ops_rig.h"

using namespace cartrig;
using Log = std::vector<std::string>;

namespace {

// 1 MiB that neither repeats nor holds a game header: byte i is the top byte of i * 2654435761.
Bytes FormulaGame() {
    Bytes game(0x100000);
    for (std::uint32_t i = 0; i < game.size(); ++i) {
        game[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
    }
    return game;
}

// Python: zlib.crc32 and hashlib.sha1 of FormulaGame(), and of it four times over.
const std::string kGameCrc32 = "158987c5";
const std::string kGameSha1 = "c058519eb9d3e3426bf722e900beaeae7d100081";
const std::string kFourTimes =
    "Size = 4194304  CRC32 = 1038fecf  SHA-1 = fb370642c6319f506604b23882814841c1d9fe41";

std::string Dat(const std::string& roms) {
    return "<?xml version=\"1.0\"?>\n<datafile>\n<game name=\"Formula (World)\">" + roms +
           "</game>\n</datafile>\n";
}

Bytes AsBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The log after "File Verify Completed".
Log After(const Log& log) {
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i] == "File Verify Completed") return Log(log.begin() + i + 1, log.end());
    }
    return {"(no File Verify Completed)"};
}

}  // namespace

TEST(ChecksumAndDat, A1MiBGameBackedUpAs32MIsAnOverdumpOfIt) {
    struct Case {
        const char* name;
        std::string dat;   // what CARTDAT names; empty: CARTDAT unset
        std::string line;  // the DAT line; "...": its start
    };
    const std::string listed = "<rom name=\"f.ngc\" size=\"1048576\" crc=\"" + kGameCrc32 + "\"";
    const Case cases[] = {
        {"no DAT", "", ""},
        {"listed by SHA-1", Dat(listed + " sha1=\"" + kGameSha1 + "\" status=\"verified\"/>"),
         "Overdump: the first 1048576 bytes match \"Formula (World)\" (status: verified, by "
         "SHA-1); the rest repeats them"},
        {"listed by CRC32 and size", Dat(listed + "/>"),
         "Overdump: the first 1048576 bytes match \"Formula (World)\" (status: good, by CRC32 "
         "and size); the rest repeats them"},
        {"not listed", Dat("<rom name=\"x\" size=\"1048576\" crc=\"00000000\"/>"),
         "No match in DAT \"@\" (1 rom)"},
        {"broken", "<datafile><game name=\"Formula\"><rom", "DAT \"@\" not used: line ..."},
    };
    const Bytes game = FormulaGame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpsRig rig(game);  // 1 MiB: a read past its end gives its start again
        rig.FirstTick();
        const std::string dat = rig.WriteFile("list.dat", AsBytes(c.dat));
        if (!c.dat.empty()) setenv(dumpcheck::kDatVariable, dat.c_str(), 1);
        const std::string path = rig.Path("backup.ngp");
        rig.window().backup_answers = {Ok(3)};  // 32M
        rig.window().files = {path};
        BackupClick();
        unsetenv(dumpcheck::kDatVariable);

        // The backup stands whatever the DAT says.
        EXPECT_EQ(ReadBytes(path), Mirrored(game, 0x400000));
        const Log after = After(rig.LogSince());
        if (c.line.empty()) {
            EXPECT_EQ(after, (Log{kFourTimes, "", ""}));
            continue;
        }
        ASSERT_EQ(after.size(), 4u);
        EXPECT_EQ(after[0], kFourTimes);
        std::string line = c.line;
        if (const auto at = line.find('@'); at != std::string::npos) line.replace(at, 1, dat);
        if (line.ends_with("...")) {
            EXPECT_TRUE(after[1].starts_with(line.substr(0, line.size() - 3))) << after[1];
        } else {
            EXPECT_EQ(after[1], line);
        }
        EXPECT_EQ(Log(after.begin() + 2, after.end()), (Log{"", ""}));
    }
}

// The save area is no game: its file gets the checksums, never a DAT line.
TEST(ChecksumAndDat, VerifyOfAWholeImageIsMatchedASaveAreaIsNot) {
    OpsRig rig(MakeCart(k16Mbit, 16));
    rig.FirstTick();
    const std::string dat = rig.WriteFile("list.dat", AsBytes(Dat("")));
    setenv(dumpcheck::kDatVariable, dat.c_str(), 1);
    rig.window().save_answers = {Ok(0)};
    rig.window().files = {rig.Path("save.bin")};
    SaveDataClick();
    const Log save = After(rig.LogSince());
    ASSERT_EQ(save.size(), 4u);
    EXPECT_TRUE(save[0].starts_with("Size = 32768  CRC32 = ")) << save[0];
    EXPECT_EQ(Log(save.begin() + 1, save.end()), (Log{"", "", ""}));

    rig.Mark();
    rig.window().files = {rig.WriteFile("game.ngp", Slice(rig.Cart(), 0, k16Mbit))};
    VerifyClick();
    unsetenv(dumpcheck::kDatVariable);
    const Log verify = After(rig.LogSince());
    ASSERT_EQ(verify.size(), 3u);
    EXPECT_TRUE(verify[0].starts_with("Size = 2097152  CRC32 = ")) << verify[0];
    EXPECT_EQ(verify[1], "No match in DAT \"" + dat + "\" (0 roms)");
    EXPECT_EQ(verify[2], "");
}

// A file that grows while it is verified is not described by what was verified.
TEST(ChecksumAndDat, AFileThatGrewDuringTheVerifyGetsNoChecksums) {
    OpsRig rig(MakeCart(k16Mbit, 16));
    rig.FirstTick();
    const std::string image = rig.WriteFile("game.ngp", Slice(rig.Cart(), 0, 0x40000));
    bool grown = false;
    rig.window().on_pump = [&] {
        if (grown || !Busy) return;
        grown = true;
        std::FILE* f = std::fopen(image.c_str(), "ab");
        std::fputc(0, f);
        std::fclose(f);
    };
    rig.window().files = {image};
    VerifyClick();
    EXPECT_TRUE(grown);
    EXPECT_EQ(After(rig.LogSince()), (Log{"Read file error", ""}));
}
