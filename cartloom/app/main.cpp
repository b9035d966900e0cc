// CARTLOOM: writes, verifies and backs up flash cartridges through the flash linker.
#include <QMessageBox>
#include <cstdio>
#include <exception>

#include "cartloom/app/application.h"
#include "cartloom/app/command_line.h"
#include "cartloom/app/dialogs.h"
#include "cartloom/app/form1.h"
#include "cartloom/app/signals.h"
#include "cartloom/link/link.h"

namespace {

// What stops the program, or leaves it without a port, also reaches the terminal that started
// it, once: the window's log and message box are not where a terminal user looks.
void TellTerminal(const portio::AccessResult& access) {
    if (access.reason.empty()) return;
    const bool refused = access.outcome == portio::AccessOutcome::Refused;
    std::fprintf(stderr, "cartloom: %s%s\n", refused ? "Port access: " : "", access.reason.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything else: the help and the version need neither the port nor a display, and
    // a refused argument has touched nothing.
    if (const std::optional<int> status = ReadCommandLine(argc, argv)) return *status;
    // Port access comes next, and with it the end of whatever privileges the start had: the
    // toolkit must not start in a process that can do more than its user (it refuses a setuid
    // start outright).
    const portio::AccessResult access = OpenPortBackend();
    TellTerminal(access);
    TApplication app(argc, argv);
    try {
        if (access.outcome == portio::AccessOutcome::Unusable) {
            QMessageBox::critical(nullptr, QCoreApplication::applicationName(),
                                  QString::fromStdString(access.reason));
            return 1;
        }
        TForm1 form;
        CreateDialogs();
        CloseOnSignals(&form);
        form.show();
        const int status = QApplication::exec();
        DestroyDialogs();
        ClosePortBackend();
        // Ended by a signal: the status says which, as if it had ended the process.
        return ClosingSignal() != 0 ? 128 + ClosingSignal() : status;
    } catch (const std::exception& e) {
        ShowFatalError(QString::fromLocal8Bit(e.what()));
    }
}
