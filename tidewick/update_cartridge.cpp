#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <span>
#include <vector>

#include "tidewick/console.h"
#include "tidewick/dump_report.h"
#include "tidewick/erase.h"
#include "tidewick/flash_commands.h"
#include "tidewick/header.h"
#include "tidewick/interruption.h"
#include "tidewick/link.h"
#include "tidewick/operations.h"
#include "tidewick/progress.h"
#include "tidewick/settings.h"
#include "tidewick/update_plan.h"

namespace tidewick {
namespace {

constexpr std::uint32_t kSmallestCartridge = 0x100000;
constexpr std::uint8_t kErased = 0xFF;

// What one update works from and how far it has come.
struct Run {
    std::vector<std::uint8_t> have;  // the cartridge as read
    std::vector<std::uint8_t> want;  // the image, then 0xFF to the cartridge's end
    UpdatePlan plan;
    // The cartridge's end as the update knows it: lowered when a cartridge whose size could not
    // be told at first turns out smaller once the image's header is on it.
    std::uint32_t end = 0;
    bool size_known = true;
    std::uint64_t work_total = 0;  // bytes of the sectors touched
    std::uint64_t work_done = 0;
};

bool HeaderIsValid(const std::vector<std::uint8_t>& image) {
    const std::size_t n = std::min<std::size_t>(image.size(), kMarkerLength);
    return IsValidHeaderHash(HeaderHash(std::span(image.data() + kMarkerOffset, n)));
}

// The lines after the read cover only what is touched, so their percentage is of that work.
void PrintWorkProgress(const char* format, std::uint32_t offset, std::uint64_t done,
                       std::uint64_t total) {
    PrintProgressPercent(format, offset, static_cast<int>(total == 0 ? 100 : done * 100 / total));
}

// The whole cartridge, as /b reads it: one address load per 256 bytes, then a run.
int ReadCartridge(std::vector<std::uint8_t>* have) {
    const auto total = static_cast<std::uint32_t>(have->size());
    const std::uint32_t divisor = ProgressDivisor(total);
    for (std::uint32_t offset = 0; offset < total; offset += kProgressStep) {
        if (BlockHead(offset, total) != 0) return 1;
        SetAddress(offset, true);
        PrintProgress("\rReading... 0x%06X (%d%%)", offset, divisor);
        ReadDataRun(have->data() + offset, std::min(kProgressStep, total - offset));
    }
    if (CheckLinker() != 0) return ReportLinkLost(total);
    std::printf("\n");
    return 0;
}

// Where to read an erase's status: a byte whose bit 7 read 0 before, so that an erase the chip
// never carried out (a lost command, a protected sector) cannot pass for done.
std::uint32_t StatusAddress(const Run& run, std::uint32_t first, std::uint32_t size) {
    for (std::uint32_t a = first; a < first + size; ++a) {
        if ((run.have[a] & kDq7) == 0) return a;
    }
    return first;
}

// A stop asked for between sectors or blocks: the progress line showing is blanked first.
int StopHere() {
    ClearProgressLine();
    return ReportInterruption();
}

int ReportEraseFailure(std::uint32_t at, const char* format, unsigned what) {
    if (CheckLinker() != 0) return ReportLinkLost(at);
    std::printf(format, what);
    return Failed();
}

// Programs every byte of the 256 at `block` that differs from what the sector holds now.
int ProgramDiffering(const Run& run, std::uint32_t block, bool erased) {
    for (std::uint32_t offset = block; offset < block + kProgressStep; ++offset) {
        const std::uint8_t want = run.want[offset];
        if (!MustProgram(run.have[offset], want, erased)) continue;
        if (FlashByte(offset, want, 3) != 0) return ReportProgramError(offset, want);
    }
    return 0;
}

int UpdateSector(Run* run, const SectorWork& w, bool own_erase) {
    const std::uint32_t start = w.sector.start;
    if (w.erase && own_erase) {
        if (Interrupted()) return StopHere();
        PrintWorkProgress("\rUpdating... 0x%06X (%d%%)", start, run->work_done, run->work_total);
        if (EraseSectorAt(StatusAddress(*run, start, w.sector.size)) != 0) {
            return ReportEraseFailure(
                start, "\rErase error: sector at 0x%06X did not finish erasing!\n", start);
        }
    }
    for (std::uint32_t block = start; block < start + w.sector.size; block += kProgressStep) {
        if (Interrupted()) return StopHere();
        if (block != start && block % kLinkCheckStep == 0 && CheckLinker() != 0) {
            return ReportLinkLost(block);
        }
        PrintWorkProgress("\rUpdating... 0x%06X (%d%%)", block, run->work_done, run->work_total);
        if (ProgramDiffering(*run, block, w.erase) != 0) return 1;
        run->work_done += kProgressStep;
    }
    return 0;
}

// The size test of /w's CheckFileFits, keeping the size it measured.
int MeasureFit(std::uint64_t length, std::uint32_t offset, std::uint32_t* size) {
    *size = MeasureCartridgeSize();
    if (CheckLinker() != 0) return ReportLinkLost(offset);
    if (length <= *size) return 0;
    std::printf("\rFile is larger than the cartridge (0x%06llX > 0x%06X bytes)!\n",
                static_cast<unsigned long long>(length), *size);
    return Failed();
}

// A blank header leaves the cartridge's size unknown (a mirror cannot be told from blank
// flash). Once the image's header is on the cartridge the size test can tell it, as /w measures
// again after its first block: a file too large is refused, and nothing above a smaller
// cartridge's end is touched, for it would land on its start.
int MeasureAgain(Run* run, std::uint64_t length, std::uint32_t offset) {
    std::uint32_t size = 0;
    if (MeasureFit(length, offset, &size) != 0) return 1;
    run->end = std::min(run->end, size);
    return 0;
}

int UpdateSectors(Run* run, std::uint64_t length) {
    for (const SectorWork& w : run->plan.sectors) {
        if (w.touched()) run->work_total += w.sector.size;
    }
    if (run->work_total == 0) return 0;
    for (std::uint32_t chip = 0; chip < run->plan.chip_erase.size(); ++chip) {
        const std::uint32_t chip_base = chip * kChipSize;
        if (chip_base >= run->end) break;
        const bool chip_erase = run->plan.chip_erase[chip];
        if (chip_erase) {
            if (Interrupted()) return StopHere();
            PrintWorkProgress("\rUpdating... 0x%06X (%d%%)", chip_base, run->work_done,
                              run->work_total);
            const std::uint32_t chip_end = std::min(run->end, chip_base + kChipSize);
            if (EraseChipAt(StatusAddress(*run, chip_base, chip_end - chip_base)) != 0) {
                return ReportEraseFailure(
                    chip_base, "\rErase error: chip %u did not finish erasing!\n", chip + 1);
            }
        }
        for (const SectorWork& w : run->plan.sectors) {
            if (w.sector.start / kChipSize != chip || !w.touched()) continue;
            if (w.sector.start >= run->end) break;
            if (UpdateSector(run, w, !chip_erase) != 0) return 1;
            if (w.sector.start == 0 && !run->size_known &&
                MeasureAgain(run, length, w.sector.size) != 0) {
                return 1;
            }
        }
    }
    PrintWorkProgress("\rUpdating... 0x%06X (%d%%)", run->end, run->work_total, run->work_total);
    std::printf("\n");
    return 0;
}

// Whether an erase of the sector `w` went unconfirmed by its status: DQ7 proves an erase only
// at a byte whose bit 7 read 0 before (StatusAddress), and the sector held none, so a command
// the chip never carried out would have read as done.
bool EraseUnconfirmed(const Run& run, const SectorWork& w) {
    if (!w.erase) return false;
    const auto first = run.have.begin() + w.sector.start;
    return std::none_of(first, first + w.sector.size,
                        [](std::uint8_t b) { return (b & kDq7) == 0; });
}

// The 256-byte blocks the verify reads: every block of a sector that was programmed. A sector
// only erased was confirmed by the erase's own status, unless its status could not tell. While
// the size is a guess, also every place below where a touched sector would land on a smaller
// cartridge, so that an erase or a program that hit the cartridge's start cannot go unseen.
std::vector<bool> BlocksToVerify(const Run& run) {
    std::vector<bool> marked(run.end / kProgressStep, false);
    for (const SectorWork& w : run.plan.sectors) {
        if (w.sector.start >= run.end) break;
        if (!w.touched()) continue;
        const bool read_back = w.program_bytes != 0 || EraseUnconfirmed(run, w);
        for (std::uint32_t b = w.sector.start / kProgressStep;
             b < (w.sector.start + w.sector.size) / kProgressStep; ++b) {
            if (read_back) marked[b] = true;
            if (run.size_known) continue;
            for (std::uint32_t mirror : {kSmallestCartridge, kChipSize}) {
                marked[b % (mirror / kProgressStep)] = true;
            }
        }
    }
    return marked;
}

int VerifyTouched(const Run& run) {
    const std::vector<bool> marked = BlocksToVerify(run);
    const auto total =
        static_cast<std::uint64_t>(std::count(marked.begin(), marked.end(), true)) * kProgressStep;
    if (total == 0) return 0;
    std::array<std::uint8_t, kProgressStep> cart{};
    std::uint64_t done = 0;
    std::uint32_t last = 0;
    for (std::uint32_t b = 0; b < marked.size(); ++b) {
        if (!marked[b]) continue;
        const std::uint32_t offset = b * kProgressStep;
        if (Interrupted()) return StopHere();
        if (done != 0 && done % kLinkCheckStep == 0 && CheckLinker() != 0) {
            return ReportLinkLost(offset);
        }
        PrintWorkProgress("\rVerifying... 0x%06X (%d%%)", offset, done, total);
        SetAddress(offset, true);
        ReadDataRun(cart.data(), kProgressStep);
        for (std::uint32_t i = 0; i < kProgressStep; ++i) {
            const std::uint8_t d = run.want[offset + i];
            if (cart[i] != d) return ReportVerifyError(offset + i, d);
        }
        done += kProgressStep;
        last = offset + kProgressStep;
    }
    if (CheckLinker() != 0) return ReportLinkLost(last);
    PrintWorkProgress("\rVerifying... 0x%06X (%d%%)", last, done, total);
    std::printf("\n");
    return 0;
}

}  // namespace

int UpdateCartridge() {
    std::vector<std::uint8_t> image;
    std::uint64_t length = 0;
    if (LoadFileArgument("Can't open file to flash!\n", &image, &length) != 0) return 1;
    ResetChips();
    // The checks of /w, before anything changes.
    Run run;
    if (MeasureFit(length, 0, &run.end) != 0) return 1;
    if (!YesToAll && !HeaderIsValid(image)) {
        const bool go_on = Ask("Invalid header found, continue?\n");
        if (Interrupted()) return ReportInterruption();
        if (!go_on) return Failed();
    }
    // Whole seconds are all the summary shows; the C library's clock keeps the Windows imports
    // within XP's.
    const std::time_t started = std::time(nullptr);

    run.have.resize(run.end);
    if (ReadCartridge(&run.have) != 0) return 1;
    run.size_known = !std::all_of(run.have.begin(), run.have.begin() + kMarkerLength,
                                  [](std::uint8_t b) { return b == kErased; });
    run.want.assign(run.end, kErased);
    std::copy(image.begin(), image.end(), run.want.begin());
    run.plan = PlanUpdate(run.have, run.want);

    if (UpdateSectors(&run, length) != 0) return 1;
    if (VerifyTouched(run) != 0) return 1;
    if (CheckLinker() != 0) return ReportLinkLost(run.end);
    if (CheckFileUnchanged(image) != 0) return 1;

    const UpdateTotals totals = SumUpdate(run.plan, run.end);
    const auto seconds = static_cast<long long>(std::time(nullptr) - started);
    std::printf("Updated: %u %s erased, %llu bytes programmed, %llu unchanged, %lld s.\n",
                totals.sectors_erased, totals.sectors_erased == 1 ? "sector" : "sectors",
                static_cast<unsigned long long>(totals.bytes_programmed),
                static_cast<unsigned long long>(totals.bytes_unchanged), seconds);
    ReportDump(image);
    return 0;
}

}  // namespace tidewick
