// The window's start, the poll tick, Stop, Exit and closing.
#include <cstdlib>
#include <string>

#include "cartloom/link/bus.h"
#include "cartloom/link/detect.h"
#include "cartloom/link/link.h"
#include "cartloom/ops/handlers.h"
#include "cartloom/ops/operation_state.h"
#include "cartloom/ops/window.h"

namespace {

constexpr int kBusyIntervalMs = 1000;
constexpr int kIdleIntervalMs = 500;
constexpr std::uint8_t kNoCart = 0x00;
constexpr std::uint8_t kCart16M = 0x10;

void BusyTick() {
    SetTimerInterval(kBusyIntervalMs);
    ++ElapsedSeconds;
    SetCaption(StatusCaption::Seconds, std::to_string(ElapsedSeconds) + " Sec");
    PumpMessages();
}

// The lit or the dark picture, in turn from one idle tick to the next.
Led Blink(Led lit, Led dark) {
    const Led shown = BlinkPhase ? lit : dark;
    BlinkPhase = !BlinkPhase;
    return shown;
}

void IdleTick() {
    SetTimerInterval(kIdleIntervalMs);
    ElapsedSeconds = 0;
    SetCaption(StatusCaption::Seconds, "");
    bool linked = FindLink();
    std::uint8_t cart = kNoCart;
    if (linked) {
        // A linker that goes silent during the detection reads as a cartridge whose second chip
        // does not answer, or as none: what it found counts only if the linker still answers.
        const std::uint32_t size_before = CartSize;
        cart = DetectCart();
        linked = CheckLink() == 0;
        if (!linked) {
            CartSize = size_before;
            SetLabel(LinkLabel::padr, "");
            SetLabel(LinkLabel::ptype, "");
            SetLabel(LinkLabel::fsize, "");
        }
    }
    if (linked && cart != kNoCart) {
        EnableCartButtons(true);
        SetCaption(StatusCaption::Operation, "");
        ShowLed(Led::Green);
        SetLabel(LinkLabel::fsize, cart == kCart16M ? "16M" : "32M");
    } else if (linked) {
        // The buttons stay as they are: each operation finds the missing cartridge itself.
        SetLabel(LinkLabel::fsize, "");
        ShowLed(Blink(Led::Green, Led::GreenDark));
    } else {
        // Why there is no port to find a linker on, once and again when it changes.
        const std::string problem = NewPortAccessProblem();
        if (!problem.empty()) LogLine("Port access: " + problem);
        EnableCartButtons(false);
        ShowLed(Blink(Led::Red, Led::RedDark));
    }
    PumpMessages();
}

}  // namespace

void StartWindow() {
    LinkState.PortFound = false;
    Busy = false;
    SetCaption(StatusCaption::Operation, "");
    SetCaption(StatusCaption::Seconds, "");
    SetLabel(LinkLabel::padr, "");
    SetLabel(LinkLabel::ptype, "");
    SetLabel(LinkLabel::fsize, "");
    StartPolling();
    EndOperation();
    PumpMessages();
}

void StartPolling() {
    EnableTimer(true);
    PumpMessages();
}

void StopPolling() {
    EnableTimer(false);
    PumpMessages();
}

void Timer1Timer() {
    if (Busy) {
        BusyTick();
    } else {
        IdleTick();
    }
}

void StopClick() {
    StopRequested = true;
}

void ExitClick() {
    EndOperation();
    StopPolling();
    // At once, without closing the window. The port backend is destroyed with the other
    // process-wide objects on the way out, so the simulator still writes its counters.
    std::exit(0);
}

bool RequestClose() {
    if (!Busy) return true;
    // The running operation owns the port and the open file: closing acts as Stop, and the
    // window closes once the operation has given them back.
    CloseRequested = true;
    StopRequested = true;
    return false;
}
