// The real port on Windows: the process's own IN and OUT once GiveIO has granted them (or on
// Windows 95, 98 and Me, where every process may), else the InpOut driver's DLL. Without either
// the first IN would end the process, so nothing is tried then: the absent port stands in, and
// the reason says what to install.
#include <intrin.h>

#include "portio/backends.h"
#include "portio/port_rights_windows.h"

namespace portio {
namespace {

class DirectPort final : public PortBackend {
  public:
    std::uint8_t Read(std::uint16_t port) override { return __inbyte(port); }
    void Write(std::uint16_t port, std::uint8_t value) override { __outbyte(port, value); }
    // Each IN is already one bus access; a run is that many.
    void ReadRun(std::uint16_t port, std::uint8_t* out, std::size_t n) override {
        for (std::size_t i = 0; i < n; ++i) out[i] = __inbyte(port);
    }
};

}  // namespace

std::unique_ptr<PortBackend> TryDirectAccess(std::span<const std::uint16_t>, Refusal* refusal) {
    std::string giveio_why;
    if (GainGiveIORights(&giveio_why)) return std::make_unique<DirectPort>();
    std::string inpout_why;
    if (auto inpout = TryInpOut(&inpout_why)) return inpout;
    refusal->why = giveio_why + " " + inpout_why + " (see README-windows.txt)";
    return nullptr;
}

}  // namespace portio
