/*
 * Builds and runs the main window. The constructor registers the class, creates the window centred
 * and owned by the application window, builds the controls, installs its TOperationWindow so that
 * the functions in window.h reach this window, and calls StartWindow. The window procedure routes
 * button clicks to the click handlers, Timer1 ticks to Timer1Timer, and close requests through
 * RequestClose, retrying on a second timer while RequestClose refuses. Destruction uninstalls the
 * operation window before it closes the image file and destroys the window.
 */
#include "cartloom/win32/form1.h"

#include <commctrl.h>

#include "cartloom/ops/handlers.h"
#include "cartloom/ops/operation_state.h"
#include "cartloom/ops/window.h"
#include "cartloom/win32/application.h"
#include "cartloom/win32/control_ids.h"
#include "cartloom/win32/controls.h"
#include "cartloom/win32/file_dialog.h"
#include "cartloom/win32/hints.h"
#include "cartloom/win32/operation_window.h"
#include "cartloom/win32/picture_button.h"
#include "cartloom/win32/resources.h"

TForm1* Form1 = nullptr;

namespace {

// Timer ids are per window; WM_TIMER tells the two timers apart by wParam.
constexpr UINT_PTR kTimer1 = 1;
// How soon a window closed during an operation tries again.
constexpr UINT_PTR kCloseRetryTimer = 2;
constexpr UINT kCloseRetryMs = 100;

// A fixed single border: a caption, the system menu and minimising, no resizing.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
// The layout's client size; the constructor derives the outer window size from it.
constexpr int kClientWidth = 437;
constexpr int kClientHeight = 305;

HWND MakeLed(HWND parent, int id, int picture) {
    // Created without WS_VISIBLE. All four LEDs occupy the same 16 x 16 spot at (400, 8), so which
    // one shows is decided by showing it.
    HWND led = MakeControl(parent, L"STATIC", L"", SS_ICON | SS_CENTERIMAGE, id, 400, 8, 16, 16);
    SendMessageW(led, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(LoadSmallIcon(picture)));
    return led;
}

void RegisterForm1Class() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Proc is the window procedure of this class; it finds the TForm1 through GWLP_USERDATA.
    wc.lpfnWndProc = &TForm1::Proc;
    wc.hInstance = Instance();
    wc.hIcon = LoadIconW(Instance(), MAKEINTRESOURCEW(IDI_CARTLOOM));
    wc.hIconSm = LoadSmallIcon(IDI_CARTLOOM);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kForm1Class;
    RegisterClassExW(&wc);
}

}  // namespace

TForm1::TForm1(HWND application)
    : application_(application), operation_window_(std::make_unique<TOperationWindow>(this)) {
    // Form1 is set before the window exists, so that code reached from the constructor onward
    // finds this form through it.
    Form1 = this;
    RegisterForm1Class();
    // The outer size for the client area of the layout, centred on the work area.
    RECT r{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&r, kStyle, FALSE, 0);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    // Owned by the application window, whose task-bar entry stands for the program. `this` travels
    // in lpCreateParams to Proc.
    hwnd_ = CreateWindowExW(0, kForm1Class, L"CARTLOOM Version 1.2", kStyle,
                            work.left + (work.right - work.left - w) / 2,
                            work.top + (work.bottom - work.top - h) / 2, w, h, application, nullptr,
                            Instance(), this);
    BuildControls();
    // From here on, the calls in window.h reach this window; before this, they do nothing.
    SetOperationWindow(operation_window_.get());
    // Runs only after the controls exist and the operation window is installed.
    StartWindow();
}

TForm1::~TForm1() {
    // Cleared first, so that any report made during the teardown below goes nowhere instead of to
    // this window.
    SetOperationWindow(nullptr);
    CloseImageFile();
    // WM_CLOSE may already have destroyed the window; the IsWindow check avoids a second
    // DestroyWindow.
    if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    // Clears the global only when it still points at this form.
    if (Form1 == this) Form1 = nullptr;
}

void TForm1::Show() {
    ShowWindow(hwnd_, SW_SHOW);
    UpdateWindow(hwnd_);
    // Brings the window to the front, because the application window was shown without activation.
    SetForegroundWindow(hwnd_);
}

void TForm1::BuildControls() {
    CreateHints(hwnd_);
    struct ButtonLayout {
        HWND* control;
        int id;
        int left;
        int picture;
        const wchar_t* hint;
        bool enabled;
    };
    // The seven cartridge buttons step 32 pixels apart from 16 to 208, while Stop and Exit stand
    // apart. The last field gives the enabled state at start, in which Write, Info, Verify and
    // Stop are off.
    const ButtonLayout buttons[] = {
        {&Write, kWriteId, 16, IDI_WRITE, L"Write data to Cart", false},
        {&Info, kInfoId, 48, IDI_INFO, L"Infomation", false},
        {&Erase, kEraseId, 80, IDI_ERASE, L"Erase All Data", true},
        {&SaveData, kSaveDataId, 112, IDI_SAVEDATA, L"Save Data to File", true},
        {&RestoreData, kRestoreDataId, 144, IDI_RESTOREDATA, L"Restore Data From File", true},
        {&Backup, kBackupId, 176, IDI_BACKUP, L"backup", true},
        {&Verify, kVerifyId, 208, IDI_VERIFY, L"Verify Cart data with file", false},
        {&Stop, kStopId, 272, IDI_STOP, L"Stop Processing", false},
        {&Exit, kExitId, 320, IDI_EXIT, L"Exit Program", true},
    };
    for (const ButtonLayout& b : buttons) {
        *b.control = MakePictureButton(hwnd_, b.id, b.left, b.picture, b.enabled);
        // Each button gets its tooltip from the hint window created above.
        AddHint(*b.control, b.hint);
    }

    padr = MakeLabel(hwnd_, kPadrId, L"", 360, 16, 36, 13);
    ptype = MakeLabel(hwnd_, kPtypeId, L"", 360, 32, 36, 13);
    fsize = MakeLabel(hwnd_, kFsizeId, L"", 400, 32, 32, 13);
    LED_RED = MakeLed(hwnd_, kLedRedId, IDI_LED_RED);
    LED_REDX = MakeLed(hwnd_, kLedRedxId, IDI_LED_REDX);
    LED_GRN = MakeLed(hwnd_, kLedGrnId, IDI_LED_GRN);
    LED_GRNX = MakeLed(hwnd_, kLedGrnxId, IDI_LED_GRNX);

    Memo1 = MakeControl(hwnd_, L"EDIT", L"",
                        WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                        kMemo1Id, 8, 64, 417, 185, WS_EX_CLIENTEDGE);
    // The log is never cleared: no limit but memory's.
    SendMessageW(Memo1, EM_SETLIMITTEXT, 0, 0);

    ProgressBar1 =
        MakeControl(hwnd_, PROGRESS_CLASSW, L"", WS_VISIBLE, kProgressBar1Id, 16, 260, 349, 16);
    // A range of 0 to 100 and position 0 as the starting state.
    SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, 100);
    SendMessageW(ProgressBar1, PBM_SETPOS, 0, 0);

    Label3 = MakeLabel(hwnd_, kLabel3Id, L"", 377, 258, 56, 13);
    Label2 = MakeLabel(hwnd_, kLabel2Id, L"", 16, 282, 200, 13);

    OpenDialog1 = std::make_unique<TFileDialog>(hwnd_, TFileDialog::Kind::Open);
    SaveDialog1 = std::make_unique<TFileDialog>(hwnd_, TFileDialog::Kind::Save);
}

void TForm1::EnableTimer1(bool on) {
    // timer_on_ is kept so that SetTimer1Interval knows whether it must restart a running timer.
    timer_on_ = on;
    if (on) {
        // Setting it again restarts it, as starting a running timer does.
        SetTimer(hwnd_, kTimer1, static_cast<UINT>(timer_interval_), nullptr);
    } else {
        KillTimer(hwnd_, kTimer1);
    }
}

void TForm1::SetTimer1Interval(int milliseconds) {
    // A running timer restarts only when its interval really changes.
    if (milliseconds == timer_interval_) return;
    timer_interval_ = milliseconds;
    // While the timer is off, only the stored value changes; EnableTimer1 applies it later.
    if (timer_on_) SetTimer(hwnd_, kTimer1, static_cast<UINT>(timer_interval_), nullptr);
}

void TForm1::Command(int id) {
    // Each id maps to its click handler. Ids that are not listed, such as the labels, do nothing.
    switch (id) {
        case kWriteId:
            WriteClick();
            break;
        case kInfoId:
            InfoClick();
            break;
        case kEraseId:
            EraseClick();
            break;
        case kSaveDataId:
            SaveDataClick();
            break;
        case kRestoreDataId:
            RestoreDataClick();
            break;
        case kBackupId:
            BackupClick();
            break;
        case kVerifyId:
            VerifyClick();
            break;
        case kStopId:
            StopClick();
            break;
        case kExitId:
            ExitClick();
        default:
            break;
    }
}

LRESULT CALLBACK TForm1::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        // Sets hwnd_ here so that any Handle call made before CreateWindowExW returns already has
        // the window.
        auto* self = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TForm1*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
    return Guarded([&] { return self->Handle(msg, wp, lp); });
}

LRESULT TForm1::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_COMMAND:
            // BN_CLICKED with a nonzero lp admits only clicks from child controls, not menu or
            // accelerator commands, whose lp is 0.
            if (HIWORD(wp) == BN_CLICKED && lp != 0) Command(LOWORD(wp));
            return 0;
        case WM_DRAWITEM:
            // The picture buttons are owner-drawn; returning TRUE tells Windows the item has been
            // drawn.
            DrawPictureButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
            return TRUE;
        case WM_TIMER:
            if (wp == kTimer1) {
                Timer1Timer();
            } else if (wp == kCloseRetryTimer) {
                // One-shot: the timer is killed on its first tick and WM_CLOSE is posted again,
                // which goes through RequestClose anew. If the close is still refused, the timer
                // is set again, giving a retry every 100 ms.
                KillTimer(hwnd_, kCloseRetryTimer);
                PostMessageW(hwnd_, WM_CLOSE, 0, 0);
            }
            return 0;
        case WM_CTLCOLORSTATIC:
            // The read-only log keeps the white of an editable one.
            if (reinterpret_cast<HWND>(lp) == Memo1) {
                HDC dc = reinterpret_cast<HDC>(wp);
                SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
                SetBkColor(dc, GetSysColor(COLOR_WINDOW));
                return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
            }
            break;
        case WM_SYSCOMMAND:
            // Minimised, the program goes to the task bar as its "LOOM2" entry.
            if ((wp & 0xFFF0) == SC_MINIMIZE) {
                ShowWindow(application_, SW_MINIMIZE);
                return 0;
            }
            break;
        case WM_CLOSE:
            // During an operation closing acts as Stop; the window tries again once the
            // operation has given the port and its file back.
            if (!RequestClose()) {
                SetTimer(hwnd_, kCloseRetryTimer, kCloseRetryMs, nullptr);
                return 0;
            }
            // WM_DESTROY follows from here and posts WM_QUIT, which ends the main loop.
            DestroyWindow(hwnd_);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd_, msg, wp, lp);
}
