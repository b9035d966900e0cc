#include "cartloom/ops/operation_state.h"

#include "cartloom/link/link.h"
#include "cartloom/ops/clock.h"
#include "cartloom/ops/link_check.h"
#include "cartloom/ops/window.h"

bool Busy = false;
bool StopRequested = false;
bool CloseRequested = false;
std::int16_t ElapsedSeconds = 0;
bool BlinkPhase = true;
std::FILE* ImageFile = nullptr;
std::int32_t ImageSize = 0;
std::uint32_t ProgressTotal = 0;
std::string OpenDialog1FileName;
std::string SaveDialog1FileName;

namespace {

// A Stop click or a timer tick waits at most this long inside a programmed block.
constexpr std::uint32_t kPumpDueMs = 2;

bool pumped = false;
std::uint32_t last_pump_ms = 0;

}  // namespace

void ResetOperationState() {
    Busy = false;
    StopRequested = false;
    CloseRequested = false;
    ElapsedSeconds = 0;
    BlinkPhase = true;
    CloseImageFile();
    ImageSize = 0;
    ProgressTotal = 0;
    LinkAnswered = true;
    OpenDialog1FileName.clear();
    SaveDialog1FileName.clear();
    pumped = false;
}

void PumpMessages() {
    ProcessWindowMessages();
    pumped = true;
    last_pump_ms = MonotonicMilliseconds();
}

void PumpMessagesWhenDue() {
    // Unsigned differences stay right when the clock wraps around.
    if (pumped && MonotonicMilliseconds() - last_pump_ms < kPumpDueMs) return;
    PumpMessages();
}

void BeginOperation() {
    Busy = true;
    // A window that is closing stops the passes that follow too, such as a write's verify.
    StopRequested = CloseRequested;
    ShowOperationRunning(true);
    ElapsedSeconds = 0;
    SetCaption(StatusCaption::Seconds, "0 Sec");
    PumpMessages();
}

void EndOperation() {
    Busy = false;
    StopRequested = true;
    ShowOperationRunning(false);
    SetCaption(StatusCaption::Operation, "");
    LogLine("");
    PumpMessages();
}

void ReportStop() {
    SetProgress(0);
    SetCaption(StatusCaption::Seconds, "");
    SetCaption(StatusCaption::Operation, "");
    LogLine("Stop process !!!");
    ReleaseLink();
}

void CloseImageFile() {
    if (ImageFile == nullptr) return;
    std::fclose(ImageFile);
    ImageFile = nullptr;
}
