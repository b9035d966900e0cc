// The cartridge file and LINKSIM_OPTS: what lands in the file, what is refused, the counters.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "linksim/device.h"
#include "tests/linksim/bus.h"
#include "tests/support/recording_port.h"

namespace {

namespace fs = std::filesystem;
using simtest::Bus;

// Tests linksim's cartridge file and options. OpenDevice maps a file as the simulated cartridge,
// creates a blank one when none exists, and refuses bad sizes and options without touching the
// file. It also holds a lock so a second process is refused, and writes counters to a stats file
// on close. Attached installs a RecordingPort over the device as the port backend for one scope
// and restores the previous backend on destruction; Bus drives registers, erases, programs and
// reads through that backend. Several tests fork so another process holds, changes or reads the
// file, and pipes set the order between the two processes.
class TempDir {
  public:
    TempDir() {
        char tmpl[] = "/tmp/linksim-test-XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string File(const char* name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
};

std::vector<std::uint8_t> Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

// Installs the device as the port backend for one scope.
class Attached {
  public:
    // device_ keeps the raw pointer for the port, taken before the device moves into owned_.
    explicit Attached(std::unique_ptr<linksim::Device> device) : device_(device.get()) {
        previous_ = portio::InstallBackend(std::make_unique<testsupport::RecordingPort>(device_));
        owned_ = std::move(device);
    }
    ~Attached() {
        // The previous backend goes back in first, and the RecordingPort it hands back is dropped
        // at once. That port points at device_, so it is gone before owned_.reset destroys the
        // device.
        portio::InstallBackend(std::move(previous_));
        owned_.reset();
    }
    linksim::Device& device() { return *device_; }

  private:
    linksim::Device* device_;
    std::unique_ptr<linksim::Device> owned_;
    std::unique_ptr<portio::PortBackend> previous_;
};

// Records a test failure with the error text but still returns the null device, so callers can
// check it.
std::unique_ptr<linksim::Device> Open(const std::string& file, const std::string& opts = "") {
    std::string error;
    auto device = linksim::OpenDevice(file, opts, &error);
    EXPECT_TRUE(device) << error;
    return device;
}

TEST(CartFile, MissingFileBecomesABlankFourMegabyteCartridge) {
    TempDir dir;
    std::string path = dir.File("new.bin");
    // The returned device is dropped at once; the file must already hold 0x400000 bytes of 0xFF.
    Open(path);
    auto bytes = Slurp(path);
    ASSERT_EQ(bytes.size(), 0x400000u);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0xFF), 0x400000);
}

TEST(CartFile, ProgramAndEraseLandInTheFileSeenByAnotherProcess) {
    TempDir dir;
    std::string path = dir.File("cart.bin");
    WriteFile(path, std::vector<std::uint8_t>(0x200000, 0x00));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child erases a sector and programs one byte, then ends without any cleanup.
        Attached sim(linksim::OpenDevice(path, "", nullptr));
        Bus bus;
        bus.Enable(0x02);
        bus.EraseSector(0x010000);
        // Each step has its own exit code, so the parent's check for 0 tells which step failed.
        if (bus.WaitReady(0x010000) < 0) _exit(2);
        bus.Program(0x010005, 0x5A);
        if (bus.WaitReady(0x010005) < 0) _exit(3);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    Attached sim(Open(path));
    Bus bus;
    bus.Enable(0x02);
    // The erased sector reads 0xFF past the programmed byte. 0x00FFFF just below it and 0x020000
    // above it keep their 0x00, so the sector lies inside that range.
    EXPECT_EQ(bus.ReadAt(0x010005), 0x5A);
    EXPECT_EQ(bus.ReadAt(0x010006), 0xFF);
    EXPECT_EQ(bus.ReadAt(0x00FFFF), 0x00);
    EXPECT_EQ(bus.ReadAt(0x020000), 0x00);
}

// One program at a time, as on a real linker: a second process that opens the file while the
// first holds it is refused and changes nothing; once the first is gone it may.
TEST(CartFile, ASecondProcessIsRefusedWhileTheFirstHoldsTheFile) {
    TempDir dir;
    std::string path = dir.File("cart.bin");
    WriteFile(path, std::vector<std::uint8_t>(0x100000, 0x5A));
    // ready tells the parent whether the holder opened the device; finish keeps the holder
    // running, lock held, until the parent has tried its own open.
    int ready[2];
    int finish[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(finish), 0);
    pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        std::string error;
        auto device = linksim::OpenDevice(path, "", &error);
        char c = device ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        if (read(finish[0], &c, 1) < 0) _exit(3);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');

    std::string error;
    EXPECT_EQ(linksim::OpenDevice(path, "", &error), nullptr);
    EXPECT_EQ(error, "LINKSIM: '" + path +
                         "' is in use by another program (a simulated linker serves one program "
                         "at a time)");
    // The refused open left every byte of the file as it was.
    EXPECT_EQ(Slurp(path), std::vector<std::uint8_t>(0x100000, 0x5A));

    ASSERT_EQ(write(finish[1], "x", 1), 1);
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Once the holder has exited, its lock is gone and the open succeeds.
    EXPECT_NE(Open(path), nullptr);
    for (int fd : {ready[0], ready[1], finish[0], finish[1]}) close(fd);
}

// Another program may still shorten the file (the lock is advisory). The pages past its new end
// are gone from the mapping: the linker stops answering, once said on stderr, and the process
// lives on.
TEST(CartFile, AFileShrunkDuringTheRunEndsTheAnswersNotTheProcess) {
    TempDir dir;
    std::string path = dir.File("cart.bin");
    // With chip 2 selected, bus address 0x100000 reads file offset 0x300000, where 0x42 is put.
    std::vector<std::uint8_t> cart(0x400000, 0x00);
    cart[0x300000] = 0x42;
    WriteFile(path, cart);
    Attached sim(Open(path));
    Bus bus;
    bus.Enable(0x01);  // chip 2
    ASSERT_EQ(bus.ReadAt(0x100000), 0x42);
    // Cuts the file to 1 MB from outside the device while the device still maps 4 MB.
    ASSERT_EQ(truncate(path.c_str(), 0x100000), 0);

    testing::internal::CaptureStderr();
    EXPECT_EQ(bus.ReadAt(0x100000), 0xFF);  // chip 2's first byte lay past the new end
    bus.Program(0x100001, 0x00);
    bus.Enable(0x02);
    EXPECT_EQ(bus.ReadAt(0x000000), 0xFF);  // still in the file, but the linker is gone
    // Three accesses went past or after the shrink, but the message appears exactly once.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "LINKSIM: '" + path +
                  "' shrank while the simulated linker used it; the linker stops answering\n");
    // The program after the shrink did not grow the file back.
    EXPECT_EQ(fs::file_size(path), 0x100000u);
}

// A bus error that is not a guarded cartridge's still ends the process.
TEST(CartFile, OtherBusErrorsAreLeftAlone) {
    TempDir dir;
    std::string path = dir.File("cart.bin");
    WriteFile(path, std::vector<std::uint8_t>(0x100000, 0x00));
    Attached sim(Open(path));  // the guard is in place
    const std::string other = dir.File("other.bin");
    WriteFile(other, std::vector<std::uint8_t>(0x10000, 0x00));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = open(other.c_str(), O_RDWR);
        void* map = mmap(nullptr, 0x10000, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        // Truncating after mapping puts offset 0x8000 in a page past the file's end, so reading it
        // raises a bus error.
        if (map == MAP_FAILED || ftruncate(fd, 0) != 0) _exit(2);
        volatile std::uint8_t byte = static_cast<std::uint8_t*>(map)[0x8000];
        (void)byte;
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The cartridge guard does not take this signal, so the child must die of it rather than exit.
    EXPECT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
}

struct Refusal {
    const char* what;
    std::size_t file_size;  // 0: no file
    const char* opts;
    const char* message_part;
};

TEST(CartFile, RefusalsNameTheProblemAndChangeNothing) {
    // Only three sizes are refused here: 1000 bytes, an empty file and 0x200001. 0xFFFC leaves
    // room for only four registers below 0x10000, and stuck values are hex, so 400000 means
    // 0x400000, past the 0x200000 file.
    const Refusal cases[] = {
        {"odd length", 1000, "", "1000 bytes"},
        {"empty file", 0x0, "", "0 bytes"},
        {"one byte over", 0x200001, "", "2097153 bytes"},
        {"unknown word", 0x200000, "turbo", "unknown option 'turbo'"},
        {"base without room for five registers", 0x200000, "base=0xfffc", "base=0xfffc"},
        {"base not hexadecimal", 0x200000, "base=0x37g", "base=0x37g"},
        {"bad stuck", 0x200000, "stuck=xyz", "stuck=xyz"},
        {"stuck out of range", 0x200000, "stuck=400000", "stuck=400000"},
        {"bad count", 0x200000, "program-reads=-1", "program-reads=-1"},
        {"value on a flag", 0x200000, "spp=1", "spp=1"},
        {"flag given a value", 0x200000, "stats=", "stats="},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string path = dir.File("cart.bin");
        std::vector<std::uint8_t> original(c.file_size, 0x3C);
        WriteFile(path, original);
        std::string error;
        EXPECT_EQ(linksim::OpenDevice(path, c.opts, &error), nullptr);
        EXPECT_NE(error.find(c.message_part), std::string::npos) << error;
        // Each refusal leaves the file byte for byte as it was.
        EXPECT_EQ(Slurp(path), original);
    }
}

TEST(CartFile, BadOptionsCreateNoFile) {
    TempDir dir;
    std::string path = dir.File("never.bin");
    std::string error;
    // The options are rejected before the missing file would be created.
    EXPECT_EQ(linksim::OpenDevice(path, "spp,bogus", &error), nullptr);
    EXPECT_FALSE(fs::exists(path));
}

TEST(Options, EveryWordParses) {
    linksim::Options o;
    std::string error;
    // base accepts a 0x prefix and stuck is hex without one, while the counts are decimal; flags
    // such as spp take no value.
    ASSERT_TRUE(linksim::ParseOptions(
        "base=0x3bc,spp,nolinker,nocart,stuck=1F8000,erase-hang,unplug-after=99,"
        "program-reads=7,erase-reads=8,stats=/tmp/x",
        &o, &error))
        << error;
    EXPECT_EQ(o.base, 0x3BC);
    EXPECT_TRUE(o.spp && o.nolinker && o.nocart && o.erase_hang);
    EXPECT_EQ(o.stuck, 0x1F8000u);
    EXPECT_EQ(o.unplug_after, 99u);
    EXPECT_EQ(o.program_reads, 7u);
    EXPECT_EQ(o.erase_reads, 8u);
    EXPECT_EQ(o.stats_file, "/tmp/x");
}

TEST(Options, BaseMovesTheLinkerAnywhereWithRoomForFiveRegisters) {
    // 0xFFFB is the highest base with five registers, 0xFFFB to 0xFFFF, below 0x10000.
    for (int at : {0x278, 0xD010, 0x0000, 0xFFFB}) {
        TempDir dir;
        char opts[32];
        std::snprintf(opts, sizeof opts, "base=%x", at);
        Attached sim(Open(dir.File("c.bin"), opts));
        EXPECT_EQ(sim.device().Base(), at);
        for (int base : {0x378, 0x278, 0x3BC, 0xD010, 0x0000, 0xFFFB}) {
            Bus bus{false, static_cast<std::uint16_t>(base)};
            bus.SetReg(1, 0x12);
            // A register write reaches only a linker sitting at that base; at every other base the
            // read gives 0xFF.
            EXPECT_EQ(bus.GetReg(1), base == at ? 0x12 : 0xFF) << std::hex << at << " " << base;
        }
    }
}

TEST(Stats, CountersAreWrittenWhenTheDeviceCloses) {
    TempDir dir;
    std::string stats = dir.File("stats.txt");
    {
        Attached sim(Open(dir.File("c.bin"), "stats=" + stats));
        Bus bus;
        bus.Enable(0x02);
        bus.Program(0x100, 0x00);
        bus.WaitReady(0x100);
    }
    std::ifstream in(stats);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("program_commands=1\n"), std::string::npos) << text;
    // programmed_low is written as six hex digits, so 0x100 appears as 000100.
    EXPECT_NE(text.find("programmed_low=000100\n"), std::string::npos) << text;
    EXPECT_NE(text.find("port_writes="), std::string::npos);
}

// The counters never take the place of the cartridge or of a file the run wrote or read: the
// cartridge file is refused at the start, a file that changed during the run or that holds
// anything but counters is left as it is.
TEST(Stats, NeverOverwriteTheCartridgeOrAFileTheRunWrote) {
    const std::vector<std::uint8_t> cart(0x100000, 0x5A);
    const std::vector<std::uint8_t> backup(0x8000, 0xB0);
    struct Case {
        const char* name;
        // Sets up `stats` beside the cartridge file `cart_file` before the run.
        std::function<void(const std::string& stats, const std::string& cart_file)> before;
        // What the run does to `stats` meanwhile.
        std::function<void(const std::string& stats)> during;
        bool refused_at_start;
        bool counters_written;
    };
    auto nothing = [](const std::string&) {};
    auto earlier_counters = [](const std::string& stats, const std::string&) {
        WriteFile(stats, {'a', '=', '1', '\n'});
    };
    // Writes to a new name and renames it over the stats path, so a different file now stands
    // under that name.
    auto backup_replaces = [&](const std::string& stats) {
        WriteFile(stats + ".new", backup);
        fs::rename(stats + ".new", stats);
    };
    // A file that exists before the run is replaced only if it already holds counters. One the run
    // created, changed or replaced is kept, with a warning.
    const Case cases[] = {
        {"the cartridge file itself", [](const std::string&, const std::string&) {}, nothing, true,
         false},
        {"the cartridge file through a link",
         [](const std::string& stats, const std::string& c) { fs::create_symlink(c, stats); },
         nothing, true, false},
        {"the cartridge file through a hard link",
         [](const std::string& stats, const std::string& c) { fs::create_hard_link(c, stats); },
         nothing, true, false},
        {"a backup the run creates", [](const std::string&, const std::string&) {},
         [&](const std::string& stats) { WriteFile(stats, backup); }, false, false},
        {"a backup the run puts over the earlier counters", earlier_counters, backup_replaces,
         false, false},
        {"a file the run writes in place", earlier_counters,
         [&](const std::string& stats) { WriteFile(stats, backup); }, false, false},
        {"the counters of an earlier run", earlier_counters, nothing, false, true},
        {"a file the run only reads, such as its image",
         [&](const std::string& stats, const std::string&) { WriteFile(stats, backup); }, nothing,
         false, false},
        {"a new name", [](const std::string&, const std::string&) {}, nothing, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string cart_file = dir.File("cart.bin");
        WriteFile(cart_file, cart);
        // The first case names the cartridge file itself.
        const std::string stats =
            std::string(c.name) == "the cartridge file itself" ? cart_file : dir.File("stats");
        c.before(stats, cart_file);
        std::string error;
        testing::internal::CaptureStderr();
        {
            auto device = linksim::OpenDevice(cart_file, "stats=" + stats, &error);
            EXPECT_EQ(device == nullptr, c.refused_at_start) << error;
            if (c.refused_at_start) {
                EXPECT_NE(error.find("is the cartridge file"), std::string::npos) << error;
            }
            // during runs while the device is still open, so its change happens before the
            // counters are written on close.
            if (device) c.during(stats);
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Slurp(cart_file), cart);
        const std::vector<std::uint8_t> now = Slurp(stats);
        const std::string text(now.begin(), now.end());
        // Counters are recognised by text starting with "port_reads=".
        EXPECT_EQ(text.starts_with("port_reads="), c.counters_written) << said;
        // When the run left something other than counters, the backup bytes must still be there
        // and stderr must carry one of the two warnings.
        if (!c.refused_at_start && !c.counters_written) {
            EXPECT_EQ(now, backup);
            EXPECT_TRUE(said.find("was written during the run") != std::string::npos ||
                        said.find("holds something other than counters") != std::string::npos)
                << said;
        }
        // Nothing but the files the case made: the counters went through a temporary.
        for (const auto& entry : fs::directory_iterator(dir.File(""))) {
            EXPECT_FALSE(entry.path().filename().string().starts_with("."))
                << entry.path().filename();
        }
    }
}

}  // namespace
