// What each control of the main window does, whatever toolkit draws it: the window routes a click
// on a button, and each tick of Timer1, to these, and they reach the window back only through
// OperationWindow.
#pragma once

// The window's start: the link unbound, idle, the labels empty, Timer1 running at its first
// interval, and the buttons of an idle window. Call once the window is installed.
void StartWindow();

void WriteClick();
void VerifyClick();
void InfoClick();
void EraseClick();
void BackupClick();
void SaveDataClick();
void RestoreDataClick();
void StopClick();
// Ends the process at once with status 0.
[[noreturn]] void ExitClick();
// The poll tick: while idle, finds the linker and the cartridge and shows them; while an
// operation runs, counts its seconds.
void Timer1Timer();

// Timer1 on (the poll runs) or off, each followed by PumpMessages.
void StartPolling();
void StopPolling();

// The user closes the window. true when it may close now; during an operation it acts as Stop
// for every pass still to come, and the window is to try again once the operation has ended.
bool RequestClose();
