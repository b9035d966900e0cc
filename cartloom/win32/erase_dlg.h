// Erase_Dlg: "Erase All Data?" with OK and Cancel.
#pragma once

#include "cartloom/win32/dialog_box.h"

class TErase_Dlg final : public TDialogBox {
  public:
    TErase_Dlg();
    ~TErase_Dlg() override;
    HWND Label1 = nullptr;

  protected:
    COLORREF TextColour(HWND control) const override;

  private:
    HFONT label_font_ = nullptr;
};

extern TErase_Dlg* Erase_Dlg;
