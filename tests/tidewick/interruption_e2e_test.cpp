// SIGINT, SIGTERM and SIGHUP stop a run at its next safe point: the linker is released (the
// simulator's counters are written on that normal way out), no temporary file is left, the old
// file stays, a line says so and the exit code is 128 + the signal. An ignored signal stays
// ignored.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/tidewick/tidewick_runner.h"

namespace tidewick_e2e {
namespace {

constexpr std::uint32_t k4MiB = 0x400000;

using Interruption = TidewickRun;

// The last line a terminal shows once `out` is printed: a carriage return goes back to the
// start of the line, and what is written then covers only as much as it is long.
std::string LastShownLine(const std::string& out) {
    std::string last;
    std::string line;
    std::size_t column = 0;
    for (char c : out) {
        if (c == '\n') {
            last = line;
            line.clear();
            column = 0;
        } else if (c == '\r') {
            column = 0;
        } else {
            if (column < line.size()) {
                line[column] = c;
            } else {
                line += c;
            }
            ++column;
        }
    }
    return last.substr(0, last.find_last_not_of(' ') + 1);
}

TEST_F(Interruption, StopsAtTheNextSafePointAndExitsByTheSignal) {
    struct Case {
        const char* name;
        int sig;
        bool during_backup;  // else at the overwrite question
        bool pause_on_error;
    };
    const Case cases[] = {
        {"SIGTERM while the backup runs", SIGTERM, true, false},
        {"SIGINT while the backup runs, with /e", SIGINT, true, true},
        {"SIGHUP at the question", SIGHUP, false, false},
        {"SIGTERM at the question, with /e", SIGTERM, false, true},
    };
    const Bytes old_file(1000, 0x5A);
    MakeCart(k4MiB, SampleImage(0x10000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("old.bin", old_file);
        std::vector<std::string> args = {"/b", "old.bin"};
        if (c.pause_on_error) args.push_back("/e");
        Session s = StartSession(args);
        ASSERT_GT(s.pid, 0);
        ASSERT_TRUE(ReadUntil(&s, "Overwrite file with backup?\n")) << s.out;
        if (c.during_backup) {
            Type(&s, "y");
            // Its progress lines now fill the pipe, which is read again only after the signal:
            // the backup cannot end before it.
            ASSERT_TRUE(ReadUntil(&s, "\rBacking up... 0x")) << s.out;
        }
        kill(s.pid, c.sig);
        Result r = Finish(&s);
        EXPECT_EQ(r.exit_code, 128 + c.sig);
        EXPECT_TRUE(r.out.ends_with("\rInterrupted!\n")) << r.out;
        EXPECT_EQ(LastShownLine(r.out), "Interrupted!");
        EXPECT_EQ(r.out.find("Press any key"), std::string::npos);
        EXPECT_GT(r.Stat("port_writes"), 0u);  // the counters were written at exit
        // Stopped part-way: the cartridge was not read to its end.
        if (c.during_backup) {
            EXPECT_LT(r.Stat("flash_reads"), k4MiB);
        }
        EXPECT_EQ(ReadFile("old.bin"), old_file);
        EXPECT_TRUE(Leftovers().empty());
    }
}

// Progress piped into a reader that quits (`| head`), or a backup past the file size limit
// (`ulimit -f`): the write fails, and the run stops at its next safe point as after SIGTERM.
TEST_F(Interruption, AClosedOutputOrTheFileSizeLimitStopsTheRunAtASafePoint) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* question;  // answered y; nullptr: none
        const char* wait_for;  // the output is closed once it holds this; nullptr: kept open
        rlim_t file_limit;     // RLIM_INFINITY: none
        int sig;
    };
    const Case cases[] = {
        {"backup piped into a reader that quits",
         {"/b", "old.bin"},
         "Overwrite file with backup?\n",
         "\rBacking up... 0x",
         RLIM_INFINITY,
         SIGPIPE},
        {"write piped into a reader that quits",
         {"/w", "/y", "game.ngp"},
         nullptr,
         "\rProgramming... 0x",
         RLIM_INFINITY,
         SIGPIPE},
        {"backup past a 1 MiB file size limit",
         {"/b", "old.bin"},
         "Overwrite file with backup?\n",
         nullptr,
         0x100000,
         SIGXFSZ},
    };
    const Bytes old_file(1000, 0x5A);
    const Bytes image = SampleImage(k4MiB);
    WriteFile("game.ngp", image);
    const auto to_program = static_cast<std::uint64_t>(
        std::count_if(image.begin(), image.end(), [](std::uint8_t b) { return b != 0xFF; }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeCart(k4MiB, SampleImage(0x10000, false, 3));
        WriteFile("old.bin", old_file);
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limited = saved;
        limited.rlim_cur = c.file_limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);  // inherited by the run alone
        Session s = StartSession(c.args);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
        ASSERT_GT(s.pid, 0);
        if (c.question != nullptr) {
            ASSERT_TRUE(ReadUntil(&s, c.question)) << s.out;
            Type(&s, "y");
        }
        if (c.wait_for != nullptr) {
            ASSERT_TRUE(ReadUntil(&s, c.wait_for)) << s.out;
            close(s.output);
            s.output = -1;
        }
        Result r = Finish(&s);
        EXPECT_EQ(r.exit_code, 128 + c.sig);
        // It ended by returning from main: the simulator wrote its counters on the way out.
        EXPECT_GT(r.Stat("port_writes"), 0u);
        if (c.file_limit != RLIM_INFINITY) {
            EXPECT_TRUE(r.out.ends_with("\rInterrupted!\n")) << r.out;
        }
        // A write stopped part-way programmed only part of the image.
        EXPECT_LT(r.Stat("program_commands"), to_program);
        EXPECT_EQ(ReadFile("old.bin"), old_file);
        EXPECT_TRUE(Leftovers().empty());
    }
}

TEST_F(Interruption, AnIgnoredHangupStaysIgnored) {
    MakeCart(k4MiB, SampleImage(0x10000));
    WriteFile("old.bin", Bytes(1000, 0x5A));
    // As nohup starts it: the program inherits the ignored disposition.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGHUP, &ignore, &previous);
    Session s = StartSession({"/b", "old.bin"});
    sigaction(SIGHUP, &previous, nullptr);
    ASSERT_GT(s.pid, 0);
    ASSERT_TRUE(ReadUntil(&s, "Overwrite file with backup?\n")) << s.out;
    kill(s.pid, SIGHUP);
    Type(&s, "y");
    Result r = Finish(&s);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.out.find("Interrupted"), std::string::npos);
    EXPECT_EQ(ReadFile("old.bin"), Cart());
}

}  // namespace
}  // namespace tidewick_e2e
