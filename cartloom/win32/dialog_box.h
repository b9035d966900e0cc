// What the three dialogs share: a fixed-size box centred on the screen, made once at start-up
// and hidden between uses (so that what the user chose in it stays), with a framed bevel, OKBtn
// (the default, Enter) and CancelBtn (Escape), shown modally over Form1.
#pragma once

#include <windows.h>

#include <string>

class TDialogBox {
  public:
    TDialogBox(const wchar_t* caption, int width, int height);
    virtual ~TDialogBox();
    TDialogBox(const TDialogBox&) = delete;
    TDialogBox& operator=(const TDialogBox&) = delete;

    HWND Handle() const { return hwnd_; }
    // Shows the dialog over the main window and runs the messages (the main window's timer
    // included) until it is closed. True for OK, false for Cancel, Escape or the close box.
    bool ShowModal();

    HWND Bevel1 = nullptr;
    HWND OKBtn = nullptr;
    HWND CancelBtn = nullptr;

  protected:
    void MakeBevel(int left, int top, int width, int height);
    void MakeButtons(int okLeft, int okTop, int cancelLeft, int cancelTop);
    // The text colour of a static child, or CLR_INVALID for the usual one.
    virtual COLORREF TextColour(HWND control) const;

  public:
    // The window procedure of the dialogs' class.
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

  private:
    LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);

    HWND hwnd_ = nullptr;
    int result_ = 0;  // 0 while open, then IDOK or IDCANCEL
};

// Registers the dialogs' window class; once, before the first dialog is made.
void RegisterDialogClass();
