// No false success and nothing lost: a linker that stops answering anywhere in an operation ends
// it as a failure, a file the user had is replaced only by a complete and verified one, hostile
// files are refused without blocking, and closing the window stops the operation first.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cartloom/ops/handlers.h"
#include "cartloom/ops/operation_state.h"
#include "tests/ops_rig/checksum_line.h"
#include "tests/ops_rig/ops_rig.h"

using namespace cartrig;
using Log = std::vector<std::string>;

namespace {

const std::string kLinkLost = "Flash Linker not answering!!!";
const Bytes kOldFile(1000, 'o');  // what stood at the name before a save

std::uint64_t Accesses(const OpsRig& rig) {
    return rig.stats().port_reads + rig.stats().port_writes;
}

// Temporary files a save left in `folder`: every hidden file but the ones a test made.
std::vector<std::string> Leftovers(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.front() == '.') found.push_back(name);
    }
    return found;
}

struct Flow {
    const char* name;
    std::function<void()> click;
    // The file the flow reads or saves, written before the run; empty for none.
    std::function<Bytes(const Bytes& cart)> file;
    // Queues the answers to the flow's dialogs; `path` is the flow's file.
    std::function<void(StandInWindow&, const std::string& path)> answers;
    const char* success;  // a line that only an operation that succeeded logs
    bool saves;           // the flow saves over the file
};

void PickFile(StandInWindow& w, const std::string& path) {
    w.files = {path};
}

const Flow kFlows[] = {
    {"write", WriteClick, [](const Bytes&) { return GameImage(0x40000); }, PickFile,
     "File Verify Completed", false},
    {"verify", VerifyClick, [](const Bytes& cart) { return Slice(cart, 0, 0x80000); }, PickFile,
     "File Verify Completed", false},
    {"info", InfoClick, nullptr, [](StandInWindow&, const std::string&) {}, " Cart found", false},
    {"erase", EraseClick, nullptr,
     [](StandInWindow& w, const std::string&) { w.erase_answers = {true}; }, "Erase All Data Ok",
     false},
    {"backup", BackupClick, [](const Bytes&) { return kOldFile; },
     [](StandInWindow& w, const std::string& p) {
         w.backup_answers = {Ok()};
         w.files = {p};
     },
     "File Verify Completed", true},
    {"save data", SaveDataClick, [](const Bytes&) { return kOldFile; },
     [](StandInWindow& w, const std::string& p) {
         w.save_answers = {Ok(0)};
         w.files = {p};
     },
     "File Verify Completed", true},
    {"restore data", RestoreDataClick, [](const Bytes&) { return Pattern(0x8000, 4); }, PickFile,
     "File Verify Completed", false},
};

struct FlowRun {
    Log log;
    Bytes file;  // the flow's file afterwards
    std::vector<std::string> leftovers;
    std::uint64_t accesses_before = 0;
    std::uint64_t accesses_after = 0;
};

FlowRun RunFlow(const Flow& flow, const Bytes& cart, const std::string& options) {
    OpsRig rig(cart, options);
    rig.Tick();
    const std::string path = rig.Path("file.bin");
    if (flow.file) rig.WriteFile("file.bin", flow.file(cart));
    FlowRun run;
    run.accesses_before = Accesses(rig);
    flow.answers(rig.window(), path);
    flow.click();
    run.accesses_after = Accesses(rig);
    run.log = rig.LogSince();
    run.file = ReadBytes(path);
    run.leftovers = Leftovers(rig.Path(""));
    return run;
}

bool HasLine(const Log& log, const std::string& text) {
    for (const std::string& line : log) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

std::string Joined(const Log& log) {
    std::string text;
    for (const std::string& line : log) text += "\n  " + line;
    return text;
}

}  // namespace

// The linker is pulled at five points spread over each flow's own port accesses.
TEST(NoFalseSuccess, ALinkLostAnywhereEndsTheOperationAsAFailure) {
    for (const Flow& f : kFlows) {
        SCOPED_TRACE(f.name);
        const Bytes cart = MakeCart(k16Mbit, 4);
        const FlowRun clean = RunFlow(f, cart, "");
        ASSERT_TRUE(HasLine(clean.log, f.success)) << Joined(clean.log);
        const std::uint64_t span = clean.accesses_after - clean.accesses_before;
        int failures = 0, false_successes = 0;
        for (std::uint64_t k = 1; k <= 5; ++k) {
            const std::uint64_t at = clean.accesses_before + span * k / 6;
            const FlowRun run = RunFlow(f, cart, "unplug-after=" + std::to_string(at));
            SCOPED_TRACE("unplugged after " + std::to_string(at - clean.accesses_before) + " of " +
                         std::to_string(span) + " accesses:" + Joined(run.log));
            if (HasLine(run.log, f.success)) ++false_successes;
            if (HasLine(run.log, kLinkLost)) ++failures;
            EXPECT_FALSE(HasLine(run.log, f.success));
            EXPECT_TRUE(HasLine(run.log, kLinkLost));
            if (f.saves) {
                EXPECT_EQ(run.file, kOldFile);
                EXPECT_EQ(run.leftovers, std::vector<std::string>{});
            }
        }
        if (std::getenv("OPS_REPORT") != nullptr) {
            std::printf("%-13s runs 5, clean failures %d, false successes %d\n", f.name, failures,
                        false_successes);
        }
    }
}

// The cartridge changes under the verify of a new backup: the old file stays.
TEST(NoFalseSuccess, ABackupWhoseVerifyFailsIsNotKept) {
    OpsRig rig(MakeCart(k16Mbit, 4));
    rig.FirstTick();
    const std::string path = rig.WriteFile("backup.ngp", kOldFile);
    bool changed = false;
    rig.cart().on_port_read = [&] {
        if (changed || rig.window().operation_caption != "File Verifying...") return;
        changed = true;
        std::fstream cart(rig.Path("cart.bin"), std::ios::in | std::ios::out | std::ios::binary);
        cart.seekp(0x100);
        cart.put('!');
    };
    rig.window().backup_answers = {Ok()};
    rig.window().files = {path};
    BackupClick();
    const Log log = rig.LogSince();
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(Log(log.end() - 5, log.end()), (Log{"Verify Cart error at 0", "File Verify Abort!!!",
                                                  "", "File Save Abort!!!", ""}));
    EXPECT_EQ(ReadBytes(path), kOldFile);
    EXPECT_EQ(Leftovers(rig.Path("")), std::vector<std::string>{});
}

// Stop pressed part-way through a save onto a name where a file stood: that file may be the only
// complete backup there is, so it stays as it was and nothing is left beside it.
TEST(NoFalseSuccess, AStoppedSaveNeverReplacesAFileThatStoodThere) {
    struct Case {
        const char* name;
        std::function<void()> click;
        std::function<void(StandInWindow&)> size_answer;
        Log tail;  // the log's end: the save handler ends one operation, save data one more
    };
    const Case cases[] = {
        {"backup",
         BackupClick,
         [](StandInWindow& w) { w.backup_answers = {Ok()}; },
         {"4Mbits file saving...", "Stop process !!!", "File Save Abort!!!", ""}},
        {"save data",
         SaveDataClick,
         [](StandInWindow& w) { w.save_answers = {Ok(2)}; },
         {"128Kbits file saving...", "Stop process !!!", "File Save Abort!!!", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpsRig rig(MakeCart(k16Mbit, 4));
        rig.FirstTick();
        StandInWindow& w = rig.window();
        const std::string path = rig.WriteFile("old.ngp", kOldFile);
        c.size_answer(w);
        w.files = {path};
        int busy_pumps = 0;
        w.on_pump = [&] {
            // The begin of the operation, then one pump before each block: Stop before block 2.
            if (Busy && ++busy_pumps == 4) StopClick();
        };
        c.click();
        const Log log = rig.LogSince();
        ASSERT_GE(log.size(), c.tail.size());
        EXPECT_EQ(Log(log.end() - std::ptrdiff_t(c.tail.size()), log.end()), c.tail);
        EXPECT_FALSE(HasLine(log, "File Verify"));
        EXPECT_EQ(ReadBytes(path), kOldFile);
        EXPECT_EQ(Leftovers(rig.Path("")), std::vector<std::string>{});
        EXPECT_EQ(ImageFile, nullptr);
    }
}

TEST(NoFalseSuccess, BackupTargets) {
    struct Case {
        const char* name;
        const char* kind;
        bool saved;
    };
    const Case cases[] = {
        {"symbolic link: its target is replaced", "symlink", true},
        {"FIFO: refused without waiting for a reader", "fifo", false},
        {"read-only file: kept", "read-only", false},
        {"the cartridge file itself", "cartridge", false},
        // A rename would put a file where the link stood.
        {"a loop of links: left alone", "loop", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string kind = c.kind;
        if (kind == "read-only" && geteuid() == 0) continue;  // root may write a read-only file
        const Bytes cart = MakeCart(k16Mbit, 4);
        OpsRig rig(cart);
        rig.FirstTick();
        std::string path = rig.Path("target");
        const std::string real = rig.WriteFile("real.ngp", kOldFile);
        if (kind == "symlink") {
            std::filesystem::create_symlink(real, path);
        } else if (kind == "fifo") {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        } else if (kind == "loop") {
            std::filesystem::create_symlink("target.2", path);
            std::filesystem::create_symlink("target", rig.Path("target.2"));
        } else if (kind == "read-only") {
            path = real;
            ASSERT_EQ(chmod(path.c_str(), 0400), 0);
        } else {
            path = rig.Path("cart.bin");
        }
        rig.window().backup_answers = {Ok()};
        rig.window().files = {path};
        BackupClick();
        const Log log = rig.LogSince();
        if (c.saved) {
            ASSERT_GE(log.size(), 4u);
            EXPECT_EQ(log[log.size() - 4], "File Verify Completed");
            EXPECT_EQ(log[log.size() - 3], ChecksumLine(Slice(cart, 0, 0x80000)));
            EXPECT_TRUE(std::filesystem::is_symlink(path));
            EXPECT_EQ(ReadBytes(real), Slice(cart, 0, 0x80000));
        } else {
            EXPECT_EQ(Log(log.begin() + 1, log.end()),
                      (Log{"File Name : " + path, "File Open Error!!!", "Backup Cancel!!!", ""}));
            if (kind != "cartridge") {
                EXPECT_EQ(ReadBytes(real), kOldFile);
            }
            if (kind == "loop") {
                EXPECT_TRUE(std::filesystem::is_symlink(path));
            }
        }
        EXPECT_EQ(rig.Cart(), cart);
        EXPECT_EQ(Leftovers(rig.Path("")), std::vector<std::string>{});
    }
}

// A backup replaces a file as both programs do: under any name the system takes, with the
// replaced file's owner and permissions.
TEST(NoFalseSuccess, ABackupTakesAnyLegalNameAndKeepsOwnerAndMode) {
    std::string utf8_name;  // 85 three-byte characters
    for (int i = 0; i < 85; ++i) utf8_name += "\xE3\x81\x82";
    struct Case {
        const char* name;
        std::string file;
        bool existing;
    };
    const Case cases[] = {
        {"a new name of 255 bytes", std::string(255, 'n'), false},
        {"replacing a file of a 255-byte name", std::string(255, 'r'), true},
        {"replacing a file of 255 bytes of UTF-8", utf8_name, true},
        {"replacing a file of a short name", "old.ngp", true},
    };
    // Only root may give a file away: elsewhere the owner stays ours.
    const bool root = geteuid() == 0;
    const uid_t owner = root ? 1234 : geteuid();
    const gid_t group = root ? 1235 : getegid();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes cart = MakeCart(k16Mbit, 4);
        OpsRig rig(cart);
        rig.FirstTick();
        const std::string path = rig.Path(c.file);
        if (c.existing) {
            rig.WriteFile(c.file, kOldFile);
            ASSERT_EQ(chown(path.c_str(), owner, group), 0);
            ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        }
        rig.window().backup_answers = {Ok()};
        rig.window().files = {path};
        BackupClick();
        const Log log = rig.LogSince();
        ASSERT_GE(log.size(), 4u);
        EXPECT_EQ(log[log.size() - 4], "File Verify Completed");
        EXPECT_EQ(log[log.size() - 3], ChecksumLine(Slice(cart, 0, 0x80000)));
        EXPECT_EQ(ReadBytes(path), Slice(cart, 0, 0x80000));
        EXPECT_EQ(Leftovers(rig.Path("")), std::vector<std::string>{});
        if (c.existing) {
            struct stat st {};
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, owner);
            EXPECT_EQ(st.st_gid, group);
            EXPECT_EQ(st.st_mode & 07777, 0640u);
        }
    }
}

// An empty file has nothing to write or compare: its load fails with the line for a file too
// short to hold a header, also when the file measures empty but reads. A process's environment
// in /proc is such a file; one that starts with a game header's words was verified as the
// cartridge, having compared nothing.
TEST(NoFalseSuccess, AnEmptyFileIsNoImage) {
    const std::string header = "COPYRIGHT BY SNK CORPORATION=" + std::string(200, 'x');
    char* const argv[] = {const_cast<char*>("sleep"), const_cast<char*>("60"), nullptr};
    char* const envp[] = {const_cast<char*>(header.c_str()), nullptr};
    pid_t child = -1;
    std::vector<std::string> sources = {""};  // empty: a 0-byte file of the rig's
    if (posix_spawn(&child, "/bin/sleep", nullptr, nullptr, argv, envp) == 0) {
        const std::string environ_file = "/proc/" + std::to_string(child) + "/environ";
        struct stat st {};
        if (stat(environ_file.c_str(), &st) == 0 && st.st_size == 0) {
            sources.push_back(environ_file);
        }
    }
    for (const std::string& source : sources) {
        for (const Flow& f : kFlows) {
            const std::string flow = f.name;
            if (flow != "write" && flow != "verify" && flow != "restore data") continue;
            SCOPED_TRACE((source.empty() ? "a 0-byte file, " : source + ", ") + flow);
            const Bytes cart = MakeCart(k16Mbit, 4);
            OpsRig rig(cart);
            rig.FirstTick();
            rig.window().files = {source.empty() ? rig.WriteFile("empty.ngp", Bytes{}) : source};
            f.click();
            EXPECT_EQ(rig.LogSince(), Log{"file read error"});
            EXPECT_EQ(rig.stats().chip_erases + rig.stats().sector_erases, 0u);
            EXPECT_EQ(rig.stats().program_commands, 0u);
            EXPECT_EQ(rig.Cart(), cart);
            EXPECT_FALSE(Busy);
        }
    }
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    if (sources.size() < 2) std::printf("no /proc here: only the 0-byte file was tried\n");
}

TEST(NoFalseSuccess, AFifoIsNoImage) {
    OpsRig rig(MakeCart(k16Mbit, 4));
    rig.FirstTick();
    const std::string fifo = rig.Path("image.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    rig.window().files = {fifo};
    VerifyClick();
    EXPECT_EQ(rig.LogSince(), Log{"File Open Error!!!"});
}

// The image is opened by name and checked on what was opened: a folder or a name that leads
// nowhere is refused like the FIFO, before anything is read.
TEST(NoFalseSuccess, AFolderOrAMissingFileIsNoImage) {
    for (const char* kind : {"folder", "missing", "dangling link"}) {
        SCOPED_TRACE(kind);
        OpsRig rig(MakeCart(k16Mbit, 4));
        rig.FirstTick();
        const std::string path = rig.Path("image.ngp");
        if (std::string(kind) == "folder") {
            ASSERT_TRUE(std::filesystem::create_directory(path));
        } else if (std::string(kind) == "dangling link") {
            std::filesystem::create_symlink(rig.Path("nothing.ngp"), path);
        }
        rig.window().files = {path};
        VerifyClick();
        EXPECT_EQ(rig.LogSince(), Log{"File Open Error!!!"});
    }
}

// Closing the window acts as Stop, for the write and its verify pass alike; the window may close
// once the operation has ended.
TEST(NoFalseSuccess, ClosingDuringAWriteStopsItAndItsVerify) {
    OpsRig rig;
    rig.FirstTick();
    StandInWindow& w = rig.window();
    w.files = {rig.WriteFile("game.ngp", GameImage(0x100000))};
    bool refused = false;
    w.on_pump = [&] {
        if (!refused && w.operation_caption == "Transfering File...") refused = !RequestClose();
    };
    WriteClick();
    EXPECT_TRUE(refused);
    const Log log = rig.LogSince();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(Log(log.begin() + 3, log.end()),
              (Log{"Stop process !!!", "File Transfer Abort!!!", "File size = 1048576",
                   "Stop process !!!", "File Verify Abort!!!", "", ""}));
    EXPECT_FALSE(Busy);
    EXPECT_TRUE(RequestClose());
}
