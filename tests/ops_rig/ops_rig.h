// The operations' rig: the window program's operations with a stand-in window over a simulated
// linker whose cartridge is a file in a folder of its own, as at program start.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/ops_rig/cart_images.h"
#include "tests/ops_rig/sim_cart.h"
#include "tests/ops_rig/stand_in_window.h"

namespace cartrig {

class OpsRig {
  public:
    // `cart` is the cartridge file's contents (1, 2 or 4 MiB); `options` are LINKSIM_OPTS words.
    // Every piece of process-wide state starts as at program start and the window has started;
    // no tick has run yet.
    explicit OpsRig(const Bytes& cart = Blank(k32Mbit), const std::string& options = "");
    ~OpsRig();
    OpsRig(const OpsRig&) = delete;
    OpsRig& operator=(const OpsRig&) = delete;

    StandInWindow& window() { return window_; }
    SimCart& cart() { return *cart_; }
    const linksim::Stats& stats() const { return cart_->stats(); }

    // Runs idle ticks of the poll.
    void Tick(int ticks = 1);
    // The first idle tick finds the linker and the cartridge's size, as it does a second after
    // start-up; the log, the counters and the bytes read then start afresh.
    void FirstTick();

    // Forgets the log and the counters so far; LogSince then gives only what follows.
    void Mark();
    // The log since Mark (or since start-up's empty line), with the seconds of every process
    // time line replaced by #.
    std::vector<std::string> LogSince() const;

    // The cartridge as the file holds it now.
    Bytes Cart() const { return cart_->Contents(); }
    // A path in the rig's folder, and a file written there.
    std::string Path(const std::string& name) const;
    std::string WriteFile(const std::string& name, const Bytes& bytes) const;

  private:
    std::string dir_;
    StandInWindow window_;
    std::unique_ptr<SimCart> cart_;
    std::size_t mark_ = 0;
};

}  // namespace cartrig
