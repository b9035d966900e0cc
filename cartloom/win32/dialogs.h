// The three dialogs, made at start-up after Form1 and kept until the end.
#pragma once

void CreateDialogs();
void DestroyDialogs();
