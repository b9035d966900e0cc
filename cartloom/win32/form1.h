// The main window: a row of picture buttons, the status LED and labels, the log and the progress
// bar. What the buttons and the timer do lives in cartloom/ops (handlers.h); this class only
// holds the controls and routes clicks and ticks there.
#pragma once

#include <windows.h>

#include <memory>

class TFileDialog;
class TOperationWindow;

class TForm1 {
  public:
    // Made owned by `application` (the task-bar's "LOOM2"), hidden until Show.
    explicit TForm1(HWND application);
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    HWND Handle() const { return hwnd_; }
    void Show();

    HWND Write = nullptr;
    HWND Info = nullptr;
    HWND Erase = nullptr;
    HWND SaveData = nullptr;
    HWND RestoreData = nullptr;
    HWND Backup = nullptr;
    HWND Verify = nullptr;
    HWND Stop = nullptr;
    HWND Exit = nullptr;
    HWND padr = nullptr;
    HWND ptype = nullptr;
    HWND fsize = nullptr;
    HWND LED_RED = nullptr;
    HWND LED_REDX = nullptr;
    HWND LED_GRN = nullptr;
    HWND LED_GRNX = nullptr;
    HWND Memo1 = nullptr;
    HWND ProgressBar1 = nullptr;
    HWND Label3 = nullptr;
    HWND Label2 = nullptr;
    std::unique_ptr<TFileDialog> OpenDialog1;
    std::unique_ptr<TFileDialog> SaveDialog1;

    // Timer1: on or off, and its interval (1000 ms at design).
    void EnableTimer1(bool on);
    void SetTimer1Interval(int milliseconds);

    // The window procedure of the TForm1 class.
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

  private:
    void BuildControls();
    LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
    void Command(int id);

    HWND hwnd_ = nullptr;
    HWND application_ = nullptr;
    bool timer_on_ = false;
    int timer_interval_ = 1000;
    // What the operations report to while this window exists.
    std::unique_ptr<TOperationWindow> operation_window_;
};

// The one main window of the process, set while it exists.
extern TForm1* Form1;
