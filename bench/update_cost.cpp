// What tidewick /u saves against /w on real hardware: both run on the simulated linker for the
// cases below, and the simulator's counters become seconds through one time model (the one the
// update's planner decides with, tidewick/update_plan.h):
//   1 us per port access (an EPP cycle on an ISA-speed port);
//   25 s per chip erase and 1 s per sector erase (typical times of the JEDEC 16 Mbit boot-sector
//   parts whose sector map the cartridge has: 31 x 64 KB, then 32, 8, 8 and 16 KB).
// The erase waits' status reads are part of the erase times, so the simulated erases finish at
// their first status read; a byte program stays busy for the simulator's usual two.
// One line per case: /w seconds, /u seconds, their ratio and the goal; then the counters.
// Both runs of a case must leave the same cartridge, or the program says so and fails.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "linksim/device.h"
#include "portio/device_port.h"
#include "portio/portio.h"
#include "tidewick/operations.h"
#include "tidewick/settings.h"
#include "tidewick/update_plan.h"
#include "tools/image_gen.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t k4MiB = 0x400000;

struct Cost {
    double seconds = 0;
    std::uint64_t accesses = 0;
    std::uint64_t chip_erases = 0;
    std::uint64_t sector_erases = 0;
    std::uint64_t programs = 0;
    Bytes cart;
    int result = 1;
};

Bytes Image(unsigned mbit, std::uint32_t seed) {
    imagegen::ImageSpec spec;
    spec.size_mbit = mbit;
    spec.seed = seed;
    return imagegen::MakeImage(spec);
}

// Runs one operation of tidewick on a simulated cartridge holding `cart`, its progress lines
// sent to /dev/null.
Cost Measure(int (*operation)(), const Bytes& cart, const std::string& file) {
    linksim::Options options;
    options.erase_reads = 0;
    linksim::Device device(options, linksim::MakeMemoryStore(cart));
    auto previous = portio::InstallBackend(portio::MakeDevicePort(&device));
    tidewick::LinkerPort = device.Base();
    tidewick::FileArgument = file.c_str();
    tidewick::YesToAll = true;
    tidewick::ErrorOccurred = false;

    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    Cost cost;
    cost.result = operation();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(null);
    close(saved);
    portio::InstallBackend(std::move(previous));

    const linksim::Stats& s = device.stats();
    cost.accesses = s.port_reads + s.port_writes;
    cost.chip_erases = s.chip_erases;
    cost.sector_erases = s.sector_erases;
    cost.programs = s.program_commands;
    cost.seconds = static_cast<double>(cost.accesses) * tidewick::kPortAccessSeconds +
                   static_cast<double>(s.chip_erases) * tidewick::kChipEraseSeconds +
                   static_cast<double>(s.sector_erases) * tidewick::kSectorEraseSeconds;
    cost.cart.assign(device.Cart(), device.Cart() + device.CartBytes());
    return cost;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main() {
    const Bytes a = Image(32, 1);
    const Bytes b = Image(32, 2);
    const Bytes small = Image(4, 3);
    Bytes one_sector = a;  // a with one 64 KB sector of another game
    std::copy(b.begin() + 0x50000, b.begin() + 0x60000, one_sector.begin() + 0x50000);

    struct Case {
        const char* name;
        const Bytes& cart;
        const Bytes& image;
        double goal;
    };
    const Bytes blank(k4MiB, 0xFF);
    const Case cases[] = {
        {"the same 32 Mbit image again", a, a, 30},
        {"one 64 KB sector of a 32 Mbit image changed", one_sector, a, 20},
        {"a 4 Mbit game onto a blank 32 Mbit cartridge", blank, small, 2.5},
        {"a 4 Mbit game onto a cartridge holding a 32 Mbit game", b, small, 0.9},
        {"a different 32 Mbit game", b, a, 0.9},
    };

    const std::string dir = std::filesystem::temp_directory_path().string();
    const std::string file = dir + "/update_cost_" + std::to_string(getpid()) + ".ngp";
    std::printf(
        "time model: %.0f us per port access, %.0f s per chip erase, %.0f s per sector erase\n",
        tidewick::kPortAccessSeconds * 1e6, tidewick::kChipEraseSeconds,
        tidewick::kSectorEraseSeconds);
    std::printf("%-54s %8s %8s %7s  %s\n", "case", "/w s", "/u s", "w/u", "goal");
    std::string counters;
    bool all_good = true;
    for (const Case& c : cases) {
        WriteFile(file, c.image);
        const Cost w = Measure(tidewick::FlashFile, c.cart, file);
        const Cost u = Measure(tidewick::UpdateCartridge, c.cart, file);
        const double ratio = w.seconds / u.seconds;
        const bool same = w.result == 0 && u.result == 0 && w.cart == u.cart;
        all_good = all_good && same && ratio >= c.goal;
        const char* verdict = !same ? "  CARTRIDGES DIFFER" : ratio < c.goal ? "  BELOW GOAL" : "";
        std::printf("%-54s %8.1f %8.1f %7.2f  >= %g%s\n", c.name, w.seconds, u.seconds, ratio,
                    c.goal, verdict);
        char line[300];
        std::snprintf(line, sizeof line,
                      "  %s\n    /w: %llu port accesses, %llu chip erases, %llu programs\n"
                      "    /u: %llu port accesses, %llu chip erases, %llu sector erases, %llu "
                      "programs\n",
                      c.name, static_cast<unsigned long long>(w.accesses),
                      static_cast<unsigned long long>(w.chip_erases),
                      static_cast<unsigned long long>(w.programs),
                      static_cast<unsigned long long>(u.accesses),
                      static_cast<unsigned long long>(u.chip_erases),
                      static_cast<unsigned long long>(u.sector_erases),
                      static_cast<unsigned long long>(u.programs));
        counters += line;
    }
    std::remove(file.c_str());
    std::printf("counters:\n%s", counters.c_str());
    return all_good ? 0 : 1;
}
