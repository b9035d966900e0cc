// OpenDialog1 and SaveDialog1: Windows' own file dialogs, which remember the last name chosen.
#pragma once

#include <windows.h>

#include <string>

class TFileDialog {
  public:
    enum class Kind { Open, Save };
    TFileDialog(HWND owner, Kind kind) : owner_(owner), kind_(kind) {}
    // Shows the dialog at `*name` (UTF-8; empty for none). True, with `*name` the file chosen,
    // when the user chose one.
    bool Execute(std::string* name);

  private:
    HWND owner_;
    Kind kind_;
};
