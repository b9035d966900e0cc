/*
 * Runs the Qt main form against a simulated cartridge file kept in the rig's own directory. The
 * constructor builds the cartridge, resets process-wide state, then creates and shows the form and
 * its dialogs; the destructor undoes these in reverse order and resets the state again. Tests
 * advance the form through its timer with Tick and set a point in the log with Mark. They then
 * read only the log lines written after that point through LogSince.
 */
#include "tests/window_rig/window_rig.h"

#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QToolButton>
#include <stdexcept>

#include "cartloom/app/dialogs.h"
#include "cartloom/app/form1.h"
#include "tests/window_rig/dialog_script.h"

namespace windowtest {

// An unreadable file and an empty file both come back as empty bytes.
Bytes ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = f.readAll();
    return Bytes(data.begin(), data.end());
}

// The events are posted, not sent, so the click waits in the queue until an event loop delivers
// it.
void QueueClick(QWidget* widget) {
    const QPointF at = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(at);
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                        Qt::LeftButton, Qt::LeftButton, {}));
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                        Qt::LeftButton, Qt::NoButton, {}));
}

WindowRig::WindowRig(const Bytes& cart, const std::string& options) {
    cart_ = std::make_unique<cartrig::SimCart>(
        dir_.filePath(QStringLiteral("cart.bin")).toStdString(), cart, options);
    // Forwards through the member callback so a test can set or replace on_port_read after
    // construction; an empty callback is skipped.
    cart_->on_port_read = [this] {
        if (on_port_read) on_port_read();
    };
    // Reset before the form exists, so the new form never sees state left by an earlier rig.
    cartrig::ResetProcessState();
    form_ = std::make_unique<TForm1>();
    CreateDialogs();
    form_->show();
}

WindowRig::~WindowRig() {
    DestroyDialogs();
    form_.reset();
    cart_.reset();
    cartrig::ResetProcessState();
}

void WindowRig::Tick(int ticks) {
    for (int i = 0; i < ticks; ++i) form_->Timer1Timer();
}

void WindowRig::FirstTick() {
    Tick();
    Mark();
}

QStringList WindowRig::Log() const {
    return form_->Memo1->toPlainText().split(QLatin1Char('\n'));
}

// Also zeroes the cartridge counters, so later counts cover only what follows this point.
void WindowRig::Mark() {
    mark_ = form_->Memo1->document()->blockCount();
    cart_->ResetCounts();
}

QStringList WindowRig::LogSince() const {
    // Turns a line like "Process time = 12 Sec" into "Process time = # Sec", so logs compare equal
    // whatever the run took.
    static const QRegularExpression seconds(QStringLiteral("^Process time = \\d+ Sec$"));
    QStringList lines = Log().mid(mark_);
    for (QString& line : lines) {
        if (seconds.match(line).hasMatch()) line = QStringLiteral("Process time = # Sec");
    }
    return lines;
}

QString WindowRig::ReadRanges() const {
    return QString::fromStdString(cart_->ReadRanges());
}

void WindowRig::Report(const char* flow) const {
    cart_->Report(flow);
}

Bytes WindowRig::Cart() const {
    return cart_->Contents();
}

QString WindowRig::WriteFile(const QString& name, const Bytes& bytes) const {
    const QString path = dir_.filePath(name);
    QFile f(path);
    // A short write throws just as a failed open does.
    if (!f.open(QIODevice::WriteOnly) || f.write(reinterpret_cast<const char*>(bytes.data()),
                                                 qint64(bytes.size())) != qint64(bytes.size())) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
    return path;
}

bool WindowRig::ClickAndChoose(QToolButton* button, const QString& path,
                               const std::function<void()>& chosen) {
    DialogScript script;
    // The script is set up before click(), since clicking can open the file dialog. An empty path
    // answers it with Escape.
    script.Then(path.isEmpty() ? PressEscape() : PickFile(path, nullptr, chosen));
    button->click();
    return script.Done();
}

}  // namespace windowtest
