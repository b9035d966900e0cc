// PumpMessages for the Windows window: a PeekMessage loop over what is waiting.
#pragma once

// Dispatches every waiting message (paints, timer ticks, clicks on enabled buttons) and returns
// when none is left. A request to end the program found there is left for the main loop.
void PumpWaitingMessages();

// Drops the mouse and keyboard input that is waiting, unhandled.
void DiscardWaitingInput();
