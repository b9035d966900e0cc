#include "cartloom/win32/file_dialog.h"

#include <commdlg.h>

#include <vector>

#include "cartloom/ops/wide_text.h"

namespace {

// Room for the longest path the wide calls take.
constexpr std::size_t kNameRoom = 32768;

}  // namespace

bool TFileDialog::Execute(std::string* name) {
    std::vector<wchar_t> buffer(kNameRoom, L'\0');
    const std::wstring start = Widen(*name);
    if (start.size() < kNameRoom) std::copy(start.begin(), start.end(), buffer.begin());
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner_;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
    BOOL chosen = FALSE;
    if (kind_ == Kind::Save) {
        ofn.lpstrFilter = L"All files\0*.*\0";
        ofn.Flags |= OFN_OVERWRITEPROMPT;
        chosen = GetSaveFileNameW(&ofn);
    } else {
        // No filter: a game image, a backup or a save file, whatever it is called.
        ofn.Flags |= OFN_FILEMUSTEXIST;
        chosen = GetOpenFileNameW(&ofn);
    }
    if (!chosen) return false;
    *name = Narrow(buffer.data());
    return true;
}
