// What the checksum lines add to a 4 MiB backup's CPU time: tidewick's backup loop and cartloom's
// backup with its verify, each over the simulated linker, against the size, CRC32 and SHA-1 of
// the 4 MiB and the DAT lookup after them. The simulator answers a port access far faster than
// a real port, so the shares here are upper bounds of what they are on the hardware.
// Run the optimised build: build/release/bench/checksum_share
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cartloom/link/bus.h"
#include "cartloom/link/flash.h"
#include "cartloom/link/link.h"
#include "cartloom/ops/file_report.h"
#include "dumpcheck/digest.h"
#include "dumpcheck/hex.h"
#include "dumpcheck/verdict.h"
#include "linksim/device.h"
#include "portio/device_port.h"
#include "portio/portio.h"
#include "tidewick/link.h"
#include "tools/image_gen.h"

namespace {

constexpr std::uint32_t kCart = 0x400000;
constexpr int kRuns = 5;

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The least CPU time of a few runs: the others were disturbed.
double Measure(const std::function<void()>& work) {
    double best = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        const double start = CpuSeconds();
        work();
        best = std::min(best, CpuSeconds() - start);
    }
    return best;
}

// A DAT as large as a whole console's list, none of whose roms is the dump; a third of them are
// 1 MiB, so that the overdump test runs too.
std::string WriteDat(const std::vector<std::uint8_t>& image) {
    const std::string path = "/tmp/checksum_share." + std::to_string(getpid()) + ".dat";
    std::ofstream dat(path);
    dat << "<?xml version=\"1.0\"?>\n<datafile>\n";
    const dumpcheck::DumpDigest start = dumpcheck::DigestOf(std::span(image).first(0x100000));
    for (int i = 0; i < 3000; ++i) {
        dat << "<game name=\"Game " << i << " (World)\"><description>Game " << i
            << "</description><rom name=\"g" << i << ".ngc\" size=\""
            << (i % 3 == 0 ? 0x100000 : 0x200000) << "\" crc=\""
            << dumpcheck::Crc32Hex(start.crc32 + static_cast<std::uint32_t>(i) + 1, true)
            << "\" md5=\"00000000000000000000000000000000\" sha1=\"" << std::string(40, '0')
            << "\"/></game>\n";
    }
    dat << "</datafile>\n";
    return path;
}

}  // namespace

int main() {
    imagegen::ImageSpec shape;
    shape.size_mbit = 32;
    const std::vector<std::uint8_t> image = imagegen::MakeImage(shape);
    linksim::Device device({}, linksim::MakeMemoryStore(image));
    auto previous = portio::InstallBackend(portio::MakeDevicePort(&device));

    // tidewick /b: one address load per 256 bytes, then a run of reads.
    std::vector<std::uint8_t> backup(kCart);
    const std::uint64_t before = device.stats().port_reads + device.stats().port_writes;
    const double tidewick_backup = Measure([&] {
        tidewick::ResetChips();
        for (std::uint32_t offset = 0; offset < kCart; offset += 256) {
            tidewick::SetAddress(offset, true);
            tidewick::ReadDataRun(backup.data() + offset, 256);
        }
    });
    if (backup != image) std::printf("warning: the backup differs from the cartridge\n");
    const double accesses =
        static_cast<double>(device.stats().port_reads + device.stats().port_writes - before) /
        kRuns;

    // cartloom's Backup: 128 blocks read, then verified.
    ResetLinkState();
    ResetBlockState();
    LinkState.DataPort = 0x378;
    LinkState.StatusPort = 0x379;
    LinkState.ControlPort = 0x37A;
    LinkState.EppAddressPort = 0x37B;
    LinkState.EppDataPort = 0x37C;
    const double cartloom_backup = Measure([&] {
        for (std::uint32_t block = 0; block < 128; ++block) ReadBlockPages(block, 128);
        for (std::uint32_t block = 0; block < 128; ++block) {
            std::copy_n(image.begin() + block * kBlockBytes, kBlockBytes, BlockBuffer.begin());
            VerifyBlockPages(block, 128);
        }
    });
    portio::InstallBackend(std::move(previous));

    const std::string dat = WriteDat(image);
    const double digest = Measure([&] { dumpcheck::DigestOf(backup); });
    const double crc32 = Measure([&] { dumpcheck::Crc32(0, backup); });
    std::string verdict;
    const double with_dat =
        Measure([&] { verdict = dumpcheck::DatVerdict(backup, dumpcheck::DigestOf(backup), dat); });
    // cartloom reads the verified file again for its lines.
    const std::string file = dat + ".bin";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(kCart));
    setenv(dumpcheck::kDatVariable, dat.c_str(), 1);
    std::FILE* f = std::fopen(file.c_str(), "rb");
    const double cartloom_report = Measure([&] { LogFileReport(f, kCart, true); });
    std::fclose(f);
    std::remove(file.c_str());
    std::remove(dat.c_str());

    auto ms = [](double s) { return s * 1000.0; };
    auto share = [](double part, double whole) { return 100.0 * part / whole; };
    std::printf("4 MiB over the simulated linker (EPP), least CPU time of %d runs:\n", kRuns);
    std::printf("  tidewick /b read loop              %8.1f ms\n", ms(tidewick_backup));
    std::printf("  cartloom Backup, read + verify     %8.1f ms\n", ms(cartloom_backup));
    std::printf("  size, CRC32, SHA-1                 %8.1f ms  %5.2f %% of tidewick's backup\n",
                ms(digest), share(digest, tidewick_backup));
    std::printf("    of which CRC32                   %8.1f ms\n", ms(crc32));
    std::printf("  ... and a 3000-rom DAT lookup      %8.1f ms  %5.2f %% of tidewick's backup\n",
                ms(with_dat), share(with_dat, tidewick_backup));
    std::printf("  cartloom: file read, sums and DAT  %8.1f ms  %5.2f %% of cartloom's backup\n",
                ms(cartloom_report), share(cartloom_report, cartloom_backup));
    std::printf("  (the DAT said: %s)\n", verdict.c_str());
    // On the hardware each port access is a bus cycle of about a microsecond, during which the
    // processor waits in the instruction (direct I/O) or in the kernel (/dev/parport).
    const double real = accesses * 1e-6;
    std::printf(
        "On a real port, at 1 us per access, tidewick's backup (%.0f accesses) takes at least\n"
        "%.1f s of CPU time: the checksums are %.3f %% of it, with the DAT %.3f %%.\n",
        accesses, real, share(digest, real), share(with_dat, real));
    return 0;
}
