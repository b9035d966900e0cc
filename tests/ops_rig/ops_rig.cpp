#include "tests/ops_rig/ops_rig.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "cartloom/ops/handlers.h"
#include "cartloom/ops/window.h"

namespace cartrig {

OpsRig::OpsRig(const Bytes& cart, const std::string& options) {
    std::string pattern = (std::filesystem::temp_directory_path() / "ops_rig.XXXXXX").string();
    // mkdtemp creates the folder and rewrites the XXXXXX in place, which is why it gets the
    // string's writable buffer.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    // The simulated cartridge is built first, so its port backend is in place before state is
    // reset and StartWindow runs.
    cart_ = std::make_unique<SimCart>(Path("cart.bin"), cart, options);
    ResetProcessState();
    SetOperationWindow(&window_);
    StartWindow();
    // LogSince starts after whatever start-up itself logged.
    mark_ = window_.log.size();
}

OpsRig::~OpsRig() {
    // The window is detached and state reset before the cartridge goes, so the previous port
    // backend is restored last. The folder is then removed with the error_code overload, so a
    // failure cannot throw from the destructor.
    SetOperationWindow(nullptr);
    ResetProcessState();
    cart_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void OpsRig::Tick(int ticks) {
    // Each call runs the window program's timer handler once, one poll tick.
    for (int i = 0; i < ticks; ++i) Timer1Timer();
}

void OpsRig::FirstTick() {
    Tick();
    Mark();
}

void OpsRig::Mark() {
    mark_ = window_.log.size();
    cart_->ResetCounts();
}

namespace {

// "Process time = <digits> Sec": the seconds vary from run to run.
bool IsProcessTimeLine(const std::string& line) {
    static const std::string head = "Process time = ", tail = " Sec";
    // The size check requires at least one digit: "Process time = 12 Sec" is masked, but "Process
    // time =  Sec" is not.
    if (line.size() <= head.size() + tail.size()) return false;
    if (line.compare(0, head.size(), head) != 0) return false;
    if (line.compare(line.size() - tail.size(), tail.size(), tail) != 0) return false;
    const auto first = line.begin() + std::ptrdiff_t(head.size());
    const auto last = line.end() - std::ptrdiff_t(tail.size());
    return std::all_of(first, last, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::vector<std::string> OpsRig::LogSince() const {
    std::vector<std::string> lines(window_.log.begin() + std::ptrdiff_t(mark_), window_.log.end());
    for (std::string& line : lines) {
        if (IsProcessTimeLine(line)) line = "Process time = # Sec";
    }
    return lines;
}

std::string OpsRig::Path(const std::string& name) const {
    return dir_ + "/" + name;
}

std::string OpsRig::WriteFile(const std::string& name, const Bytes& bytes) const {
    const std::string path = Path(name);
    WriteBytes(path, bytes);
    return path;
}

}  // namespace cartrig
