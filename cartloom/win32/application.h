// The application: its task-bar window ("LOOM2", which owns Form1, so that the task bar shows
// the application's title and not the window's caption), and what becomes of an exception.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

// Makes the application's window, titled "LOOM2"; once, before Form1.
HWND CreateApplicationWindow();

// Shows `what` in the standard error box and ends the program with status 0.
[[noreturn]] void ShowFatalError(const std::string& what);

// Runs a window procedure's work: an exception must not unwind through Windows' own frames,
// so it ends here, in the error box.
template <typename Work>
LRESULT Guarded(Work work) {
    try {
        return work();
    } catch (const std::exception& e) {
        ShowFatalError(e.what());
    } catch (...) {
        ShowFatalError("Unknown exception");
    }
}
