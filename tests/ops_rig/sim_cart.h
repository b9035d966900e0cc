// A simulated linker whose cartridge is a file, behind the port for the life of the object, with
// what the operations read from it: which cartridge bytes, how many, and the device's counters.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "linksim/device.h"
#include "portio/portio.h"
#include "tests/ops_rig/cart_images.h"
#include "tests/support/recording_port.h"

namespace cartrig {

// Passes every access to the simulated device: records it while asked to, runs a read hook
// first, and follows the EPP cycles (register selection, register 2, the chip enables) to note
// the cartridge address of every array byte the device reads.
class RigPort final : public portio::PortBackend {
  public:
    using ReadNote = std::function<void(std::uint32_t addr)>;
    RigPort(linksim::Device* device, std::string cart_file, std::function<void()>* on_read,
            ReadNote note)
        : device_(device),
          cart_file_(std::move(cart_file)),
          on_read_(on_read),
          note_(std::move(note)) {}
    std::uint8_t Read(std::uint16_t port) override;
    void Write(std::uint16_t port, std::uint8_t value) override;
    bool KeepsContentsIn(const std::string& path) const override {
        return portio::SameFile(cart_file_, path);
    }

    void set_recording(bool on) { recording_ = on; }
    std::vector<testsupport::Access> log;

  private:
    linksim::Device* device_;
    std::string cart_file_;
    std::function<void()>* on_read_;
    ReadNote note_;
    bool recording_ = false;
    std::uint8_t reg_ = 0;
    std::uint8_t reg2_ = 0;
    std::uint8_t enables_ = 0xFF;
};

class SimCart {
  public:
    // Writes `cart` (1, 2 or 4 MiB) to `path` and attaches the simulated linker to it with the
    // LINKSIM_OPTS words `options`. Throws when the simulator refuses them.
    SimCart(const std::string& path, const Bytes& cart, const std::string& options);
    ~SimCart();
    SimCart(const SimCart&) = delete;
    SimCart& operator=(const SimCart&) = delete;

    linksim::Device& device() { return *device_; }
    RigPort& port() { return *port_; }
    const linksim::Stats& stats() const { return device_->stats(); }
    const std::string& path() const { return path_; }
    // The cartridge as the file holds it now.
    Bytes Contents() const { return ReadBytes(path_); }

    // Forgets the counters and the bytes read so far.
    void ResetCounts();
    // Cartridge array bytes read since ResetCounts (rereads counted again), and where they lie,
    // as "first-last" hexadecimal ranges.
    std::uint64_t BytesRead() const { return bytes_read_; }
    std::string ReadRanges() const;
    // With OPS_REPORT set, prints what the flow since ResetCounts read, programmed and erased.
    void Report(const char* flow) const;

    // Called before each port read is passed on, while set.
    std::function<void()> on_port_read;

  private:
    std::string path_;
    std::unique_ptr<linksim::Device> device_;
    RigPort* port_ = nullptr;
    std::unique_ptr<portio::PortBackend> previous_;
    std::vector<bool> read_;
    std::uint64_t bytes_read_ = 0;
};

// Each owner of the window program's process-wide state puts its own back as at program start,
// and CARTDAT is unset.
void ResetProcessState();

}  // namespace cartrig
