/*
 * These are the steps the bulk operations share: a progress line and its clearing, the head of
 * each block, loading the file argument, the size test and the check that the file is unchanged.
 * PrintProgress and ClearProgressLine share the width of the last line. CheckFileUnchanged
 * re-reads FileArgument, so it needs the same argument LoadFileArgument read.
 */
#include <cstdio>

#include "tidewick/input_file.h"
#include "tidewick/interruption.h"
#include "tidewick/link.h"
#include "tidewick/operations.h"
#include "tidewick/progress.h"
#include "tidewick/settings.h"

namespace tidewick {
namespace {

// No cartridge is larger; a longer file is not even read.
constexpr std::uint64_t kLargestCartridge = 0x400000;

int progress_width = 0;  // characters of the last progress line, its leading \r not counted

}  // namespace

void PrintProgress(const char* format, std::uint32_t offset, std::uint32_t divisor) {
    // printf counts the leading \r, so one is taken off: "\rProgramming... 0x000100 (0%)" returns
    // 29 and stores 28. A failed printf gives a negative width, which ClearProgressLine skips.
    progress_width = std::printf(format, offset, ProgressPercent(offset, divisor)) - 1;
    // The line has no newline; without this a terminal would show it only now and then.
    std::fflush(stdout);
}

void ClearProgressLine() {
    // Resetting the width makes a second call print nothing.
    if (progress_width > 0) std::printf("\r%*s", progress_width, "");
    progress_width = 0;
}

int BlockHead(std::uint32_t offset, std::uint32_t size) {
    if (Interrupted()) {
        // Past the first block, that block's progress line is still showing.
        if (offset != 0) ClearProgressLine();
        return ReportInterruption();
    }
    // For example, the linker is tested at 0x8000 and 0x10000 but not at 0x8100. An offset equal
    // to `size` is left to the loop's own final check.
    if (offset != 0 && offset < size && offset % kLinkCheckStep == 0 && CheckLinker() != 0) {
        return ReportLinkLost(offset);
    }
    return 0;
}

int ReportLinkLost(std::uint32_t offset) {
    std::printf("\rFlash Linker stopped answering at 0x%06X!\n", offset);
    return Failed();
}

int LoadFileArgument(const char* cant_open, std::vector<std::uint8_t>* bytes, std::uint64_t* size) {
    const InputRead read = FileArgument != nullptr
                               ? ReadInputFile(FileArgument, kLargestCartridge, bytes, size)
                               : InputRead::CantOpen;
    switch (read) {
        case InputRead::Done:
        // A file that is too long comes back with empty bytes and its length, and CheckFileFits
        // refuses it.
        case InputRead::TooLarge:
            return 0;
        case InputRead::CantOpen:
            std::printf("%s", cant_open);
            return Failed();
        case InputRead::NotRegular:
            std::printf("%sNot a regular file.\n", cant_open);
            return Failed();
        case InputRead::ReadError:
            std::printf("\rFile read error at 0x%06X!\n", static_cast<unsigned>(*size));
            return Failed();
    }
    return Failed();
}

int CheckFileFits(std::uint64_t size, std::uint32_t offset) {
    const std::uint32_t cartridge = MeasureCartridgeSize();
    // This check comes after the measurement because a silent linker reads a blank header, which
    // measures as 0x400000 and would let any file fit.
    if (CheckLinker() != 0) return ReportLinkLost(offset);
    if (size <= cartridge) return 0;
    std::printf("\rFile is larger than the cartridge (0x%06llX > 0x%06X bytes)!\n",
                static_cast<unsigned long long>(size), cartridge);
    return Failed();
}

int CheckFileUnchanged(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> now;
    std::uint64_t size = 0;
    // Any result other than Done counts as a change, including a file that has since grown past
    // the largest cartridge.
    if (ReadInputFile(FileArgument, kLargestCartridge, &now, &size) == InputRead::Done &&
        now == bytes) {
        return 0;
    }
    std::printf("\rFile changed while it was in use!\n");
    return Failed();
}

}  // namespace tidewick
