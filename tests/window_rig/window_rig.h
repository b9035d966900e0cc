// The window tests' rig: the real main window and its dialogs over a simulated linker whose
// cartridge is a file in a temporary folder (the operations' rig's SimCart), with the log, the
// files and the cartridge to look at afterwards, and what the operations read from it.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/ops_rig/cart_images.h"
#include "tests/ops_rig/sim_cart.h"

class QToolButton;
class QWidget;
class TForm1;

namespace windowtest {

using cartrig::Blank;
using cartrig::Bytes;
using cartrig::CartWith;
using cartrig::FirstChangeOutside;
using cartrig::GameImage;
using cartrig::k16Mbit;
using cartrig::k32Mbit;
using cartrig::kBlock;
using cartrig::MakeCart;
using cartrig::Pattern;
using cartrig::RigPort;
using cartrig::Slice;

Bytes ReadFile(const QString& path);
// Queues a click in the middle of `widget`, as the window system delivers one that the window
// has not handled yet.
void QueueClick(QWidget* widget);

class WindowRig {
  public:
    // `cart` is the cartridge file's contents (1, 2 or 4 MiB); `options` are LINKSIM_OPTS words.
    // Every piece of process-wide state starts as at program start; no tick has run yet.
    explicit WindowRig(const Bytes& cart = Blank(k32Mbit), const std::string& options = "");
    ~WindowRig();
    WindowRig(const WindowRig&) = delete;
    WindowRig& operator=(const WindowRig&) = delete;

    TForm1& form() { return *form_; }
    linksim::Device& device() { return cart_->device(); }
    RigPort& port() { return cart_->port(); }
    const linksim::Stats& stats() const { return cart_->stats(); }

    // Runs idle ticks of the poll.
    void Tick(int ticks = 1);
    // The first idle tick finds the linker and the cartridge's size, as it does a second after
    // start-up; the log, the counters and the bytes read then start afresh.
    void FirstTick();

    // The whole log, one entry per line.
    QStringList Log() const;
    // Forgets the log and the counters so far; LogSince then gives only what follows.
    void Mark();
    // The log since Mark (or since start-up's empty line), with the seconds of every process
    // time line replaced by #.
    QStringList LogSince() const;

    // Cartridge array bytes read since Mark (rereads counted again), and where they lie, as
    // "first-last" hexadecimal ranges.
    std::uint64_t BytesRead() const { return cart_->BytesRead(); }
    QString ReadRanges() const;
    // With OPS_REPORT set, prints what the flow since Mark read, programmed and erased.
    void Report(const char* flow) const;

    // The cartridge as the file holds it now.
    Bytes Cart() const;
    QString Path(const QString& name) const { return dir_.filePath(name); }
    // Writes a file in the rig's folder and returns its path.
    QString WriteFile(const QString& name, const Bytes& bytes) const;

    // Clicks `button` and answers the file dialog it opens with `path` (cancels it when the
    // path is empty). `chosen` runs right after the dialog accepted the file. Returns false when
    // no file dialog came up.
    bool ClickAndChoose(QToolButton* button, const QString& path,
                        const std::function<void()>& chosen = {});

    // Called before each port read is passed on, while set.
    std::function<void()> on_port_read;

  private:
    QTemporaryDir dir_;
    std::unique_ptr<cartrig::SimCart> cart_;
    std::unique_ptr<TForm1> form_;
    int mark_ = 1;
};

}  // namespace windowtest
