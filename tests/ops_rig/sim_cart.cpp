/*
 * Connects the simulated linker to the port layer through RigPort. RigPort forwards every access
 * and follows EPP register writes to learn which chip enables are active, so each array byte the
 * device reads can be mapped to a cartridge address and marked in SimCart's 32 Mbit bitmap.
 * SimCart writes the image file, opens the device on it, installs the RigPort as the backend and
 * puts the previous backend back on destruction. ResetCounts clears the device stats and the
 * bitmap, which ReadRanges and Report summarise.
 */
#include "tests/ops_rig/sim_cart.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "cartloom/link/detect.h"
#include "cartloom/link/flash.h"
#include "cartloom/link/link.h"
#include "cartloom/ops/image_header.h"
#include "cartloom/ops/operation_state.h"
#include "cartloom/ops/save_area.h"
#include "dumpcheck/verdict.h"

namespace cartrig {
namespace {

constexpr std::uint16_t kEppAddress = 0x37B;
constexpr std::uint16_t kEppData = 0x37C;
constexpr std::uint8_t kChipSelectAccess = 0x02;

}  // namespace

void ResetProcessState() {
    ResetLinkState();
    ResetBlockState();
    ResetDetectionState();
    ResetOperationState();
    ResetHeaderState();
    ResetSaveDataState();
    // A DAT named in the caller's environment would add its line to every verify.
    unsetenv(dumpcheck::kDatVariable);
}

std::uint8_t RigPort::Read(std::uint16_t port) {
    if (*on_read_) (*on_read_)();
    // An array read is a data-port read while register 3 is selected.
    const bool array_read = port == kEppData && reg_ == 3;
    const std::uint64_t before = device_->stats().read.count;
    const std::uint64_t flash_before = device_->stats().flash_reads;
    const std::uint32_t addr = device_->LatchedAddress();
    const std::uint8_t value = device_->Read(port);
    // Array reads in read mode; a one-chip cartridge answers its second enable from the same
    // cells without counting them there.
    const bool mirror = (enables_ & 2) == 0 && device_->CartBytes() <= k16Mbit;
    if (array_read && (device_->stats().read.count != before ||
                       (mirror && device_->stats().flash_reads != flash_before))) {
        // Enable bit 0 set adds 16 Mbit: latched address 0x1234 is noted as 0x201234, and with the
        // bit clear as 0x1234.
        note_(addr + ((enables_ & 1) == 0 ? 0 : k16Mbit));
    }
    if (recording_) log.push_back(testsupport::R(port, value));
    return value;
}

void RigPort::Write(std::uint16_t port, std::uint8_t value) {
    // A write to the address port selects a register by its low two bits.
    if (port == kEppAddress) reg_ = value & 3;
    if (port == kEppData && reg_ == 2) reg2_ = value;
    // The enables change only when register 2 last held the chip-select code.
    if (port == kEppData && reg_ == 3 && reg2_ == kChipSelectAccess) enables_ = value;
    if (recording_) log.push_back(testsupport::W(port, value));
    // State is tracked and the access recorded before the device sees it.
    device_->Write(port, value);
}

SimCart::SimCart(const std::string& path, const Bytes& cart, const std::string& options)
    : path_(path) {
    WriteBytes(path_, cart);
    std::string error;
    device_ = linksim::OpenDevice(path_, options, &error);
    if (!device_) throw std::runtime_error(error);
    auto port =
        std::make_unique<RigPort>(device_.get(), path_, &on_port_read, [this](std::uint32_t a) {
            ++bytes_read_;
            if (a < read_.size()) read_[a] = true;
        });
    port_ = port.get();
    // InstallBackend hands back the backend it replaces, which the destructor reinstalls.
    previous_ = portio::InstallBackend(std::move(port));
    // The bitmap always covers 32 Mbit, whatever the cartridge's size.
    read_.assign(k32Mbit, false);
}

SimCart::~SimCart() {
    portio::InstallBackend(std::move(previous_));
}

void SimCart::ResetCounts() {
    device_->ResetStats();
    read_.assign(k32Mbit, false);
    bytes_read_ = 0;
}

std::string SimCart::ReadRanges() const {
    std::string ranges;
    for (std::uint32_t a = 0; a < read_.size();) {
        if (!read_[a]) {
            ++a;
            continue;
        }
        std::uint32_t b = a;
        while (b + 1 < read_.size() && read_[b + 1]) ++b;
        char range[32];
        std::snprintf(range, sizeof range, "%s%06x-%06x", ranges.empty() ? "" : " ", a, b);
        ranges += range;
        a = b + 1;
    }
    return ranges;
}

void SimCart::Report(const char* flow) const {
    const char* wanted = std::getenv("OPS_REPORT");
    // An unset or empty OPS_REPORT prints nothing.
    if (wanted == nullptr || *wanted == '\0') return;
    const linksim::Stats& s = device_->stats();
    std::printf(
        "%s:\n  read %llu bytes: %s\n  programmed %llu bytes in %06x-%06x, %llu failures\n"
        "  erased: %llu sector, %llu chip erases in %06x-%06x\n",
        flow, static_cast<unsigned long long>(bytes_read_), ReadRanges().c_str(),
        static_cast<unsigned long long>(s.program_commands), s.programmed.low, s.programmed.high,
        static_cast<unsigned long long>(s.program_failures),
        static_cast<unsigned long long>(s.sector_erases),
        static_cast<unsigned long long>(s.chip_erases), s.erased.low, s.erased.high);
}

}  // namespace cartrig
