// Reads the Windows window of cartloom from outside, through the window system, for the Wine
// cases (scripts/wine-tests.sh): a person sees the controls; this prints them.
//
//   window_probe controls CAPTION    one line per control: name|enabled|visible|checked|text
//   window_probe client CAPTION      the client area's screen position and size: x y w h
//   window_probe shot CAPTION FILE   the whole window, frame included, as a 24-bit BMP
//   window_probe find CLASS          exit status 0 when a window of that class exists, and its
//                                    caption
//   window_probe typing              exit status 0 when a dialog of Windows (a file dialog) is
//                                    shown with the keyboard focus in a text field, and the
//                                    field's text
//   window_probe asking TEXT         exit status 0 when a dialog of Windows is shown with a
//                                    button TEXT ("&Yes"), as a question
//   window_probe active CAPTION      exit status 0 when that window is the active one, the one
//                                    keys go to
//   window_probe hint                the text of the hint shown, if one is; exit status 2 when
//                                    none is
//   window_probe button CAPTION TEXT where the window's button TEXT is on the screen: x y
//   window_probe closebox CAPTION    where the window's close box is on the screen: x y
//
// Exit status 2 when no window has the caption.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cartloom/win32/control_ids.h"

namespace {

struct Named {
    int id;
    const char* name;
};

const Named kNames[] = {
    {kWriteId, "Write"},
    {kInfoId, "Info"},
    {kEraseId, "Erase"},
    {kSaveDataId, "SaveData"},
    {kRestoreDataId, "RestoreData"},
    {kBackupId, "Backup"},
    {kVerifyId, "Verify"},
    {kStopId, "Stop"},
    {kExitId, "Exit"},
    {kPadrId, "padr"},
    {kPtypeId, "ptype"},
    {kFsizeId, "fsize"},
    {kLedRedId, "LED_RED"},
    {kLedRedxId, "LED_REDX"},
    {kLedGrnId, "LED_GRN"},
    {kLedGrnxId, "LED_GRNX"},
    {kMemo1Id, "Memo1"},
    {kProgressBar1Id, "ProgressBar1"},
    {kLabel3Id, "Label3"},
    {kLabel2Id, "Label2"},
    {kBevel1Id, "Bevel1"},
    {kLabel1Id, "Label1"},
    {kGameNameId, "GameName"},
    {kRadioGroupId, "RadioGroup"},
    {IDOK, "OKBtn"},
    {IDCANCEL, "CancelBtn"},
};

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::wstring Wide(const char* utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
    out.resize(static_cast<std::size_t>(n > 0 ? n - 1 : 0));
    return out;
}

// The text through WM_GETTEXT, which the system carries across processes; line breaks as "\n".
std::string TextOf(HWND h) {
    const LRESULT n = SendMessageW(h, WM_GETTEXTLENGTH, 0, 0);
    std::vector<wchar_t> buffer(static_cast<std::size_t>(n) + 1, L'\0');
    SendMessageW(h, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    std::string text = Utf8(buffer.data());
    std::string out;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string NameOf(int id) {
    for (const Named& n : kNames) {
        if (n.id == id) return n.name;
    }
    if (id >= kFirstRadioId && id < kFirstRadioId + 10) {
        return "Item" + std::to_string(id - kFirstRadioId);
    }
    return "id" + std::to_string(id);
}

BOOL CALLBACK PrintControl(HWND h, LPARAM) {
    const int id = GetDlgCtrlID(h);
    wchar_t cls[64] = {};
    GetClassNameW(h, cls, 64);
    std::string text;
    if (lstrcmpiW(cls, PROGRESS_CLASSW) == 0) {
        text = std::to_string(SendMessageW(h, PBM_GETPOS, 0, 0)) + "/" +
               std::to_string(SendMessageW(h, PBM_GETRANGE, FALSE, 0));
    } else {
        text = TextOf(h);
    }
    const bool checked =
        lstrcmpiW(cls, L"Button") == 0 && SendMessageW(h, BM_GETCHECK, 0, 0) == BST_CHECKED;
    std::printf("%s|%d|%d|%d|%s\n", NameOf(id).c_str(), IsWindowEnabled(h) ? 1 : 0,
                (GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) != 0 ? 1 : 0, checked ? 1 : 0,
                text.c_str());
    return TRUE;
}

// The shown dialog of Windows' own class (a file dialog, a message box) for which `test` is
// true, or nullptr.
std::function<bool(HWND)> dialog_test;
HWND dialog_found = nullptr;

BOOL CALLBACK TestDialog(HWND top, LPARAM) {
    wchar_t cls[64] = {};
    GetClassNameW(top, cls, 64);
    if (lstrcmpW(cls, L"#32770") != 0 || !IsWindowVisible(top)) return TRUE;
    if (dialog_test(top)) dialog_found = top;
    return dialog_found == nullptr;
}

HWND ShownDialogWith(std::function<bool(HWND)> test) {
    dialog_test = std::move(test);
    dialog_found = nullptr;
    EnumWindows(&TestDialog, 0);
    return dialog_found;
}

std::wstring button_wanted;
bool button_found = false;

BOOL CALLBACK TestButton(HWND child, LPARAM) {
    wchar_t caption[64] = {};
    GetWindowTextW(child, caption, 64);
    if (IsWindowVisible(child) && button_wanted == caption) button_found = true;
    return !button_found;
}

bool HasButton(HWND dialog, const std::wstring& text) {
    button_wanted = text;
    button_found = false;
    EnumChildWindows(dialog, &TestButton, 0);
    return button_found;
}

HWND text_field = nullptr;

bool FocusInTextField(HWND dialog) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info)) return false;
    if (info.hwndFocus == nullptr || !IsChild(dialog, info.hwndFocus)) return false;
    wchar_t cls[64] = {};
    GetClassNameW(info.hwndFocus, cls, 64);
    if (lstrcmpiW(cls, L"Edit") != 0) return false;
    text_field = info.hwndFocus;
    return true;
}

// The centre of the close box, found by asking the window what each point of its frame is.
bool CloseBox(HWND window, POINT* at) {
    RECT r{};
    GetWindowRect(window, &r);
    for (int y = r.top; y < r.top + 40; y += 2) {
        for (int x = r.right - 1; x > r.right - 60; x -= 2) {
            const LRESULT hit = SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y));
            if (hit == HTCLOSE) {
                at->x = x - 6;
                at->y = y + 6;
                return true;
            }
        }
    }
    return false;
}

bool SaveBmp(HWND window, const char* file) {
    RECT r{};
    GetWindowRect(window, &r);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const DWORD stride = static_cast<DWORD>((w * 3 + 3) & ~3);
    const DWORD size = stride * static_cast<DWORD>(h);
    BITMAPFILEHEADER file_header{};
    file_header.bfType = 0x4D42;
    file_header.bfOffBits = sizeof file_header + sizeof info.bmiHeader;
    file_header.bfSize = file_header.bfOffBits + size;
    bool ok = false;
    if (FILE* f = std::fopen(file, "wb")) {
        ok = std::fwrite(&file_header, sizeof file_header, 1, f) == 1 &&
             std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, f) == 1 &&
             std::fwrite(bits, 1, size, f) == size;
        ok = std::fclose(f) == 0 && ok;
    }
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "typing") {
        if (ShownDialogWith([](HWND d) { return FocusInTextField(d); }) == nullptr) return 2;
        std::printf("%s\n", TextOf(text_field).c_str());
        return 0;
    }
    if (argc == 2 && std::string(argv[1]) == "hint") {
        for (HWND tip = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); tip != nullptr;
             tip = FindWindowExW(nullptr, tip, TOOLTIPS_CLASSW, nullptr)) {
            std::fprintf(stderr, "tooltip %p: %d tools, %s\n", static_cast<void*>(tip),
                         static_cast<int>(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0)),
                         IsWindowVisible(tip) ? "shown" : "hidden");
            if (IsWindowVisible(tip)) {
                std::printf("%s\n", TextOf(tip).c_str());
                return 0;
            }
        }
        return 2;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_probe controls|client|shot|find ARG [FILE]\n");
        return 1;
    }
    const std::string command = argv[1];
    if (command == "find") {
        HWND h = FindWindowW(Wide(argv[2]).c_str(), nullptr);
        if (h == nullptr) return 2;
        wchar_t caption[256] = {};
        GetWindowTextW(h, caption, 256);
        std::printf("%s\n", Utf8(caption).c_str());
        return 0;
    }
    if (command == "asking") {
        const std::wstring button = Wide(argv[2]);
        return ShownDialogWith([&](HWND d) { return HasButton(d, button); }) != nullptr ? 0 : 2;
    }
    HWND window = FindWindowW(nullptr, Wide(argv[2]).c_str());
    if (window == nullptr || !IsWindowVisible(window)) return 2;
    if (command == "controls") {
        EnumChildWindows(window, &PrintControl, 0);
    } else if (command == "client") {
        RECT r{};
        GetClientRect(window, &r);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        std::printf("%ld %ld %ld %ld\n", origin.x, origin.y, r.right, r.bottom);
    } else if (command == "button" && argc > 3) {
        HWND b = FindWindowExW(window, nullptr, L"Button", Wide(argv[3]).c_str());
        if (b == nullptr) return 1;
        RECT r{};
        GetWindowRect(b, &r);
        std::printf("%ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    } else if (command == "active") {
        return GetForegroundWindow() == window ? 0 : 1;
    } else if (command == "closebox") {
        POINT at{};
        if (!CloseBox(window, &at)) return 1;
        std::printf("%ld %ld\n", at.x, at.y);
    } else if (command == "shot" && argc > 3) {
        return SaveBmp(window, argv[3]) ? 0 : 1;
    } else {
        return 1;
    }
    std::fflush(stdout);
    return 0;
}
