// Windows: wide names, so that any name the UTF-8 caller has reaches the file system; the
// temporary is made with CREATE_NEW (never a file that exists), flushed with FlushFileBuffers
// and moved over the target with MoveFileExW, written through. Symbolic links are left to the
// system (they are rare there), and the replaced file's attributes are kept; its access rights
// are the folder's, as for any new file. Only what Windows XP has is used.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "filereplace/filereplace.h"
#include "filereplace/temporary_name.h"

namespace filereplace {
namespace {

constexpr int kNameAttempts = 100;
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Empty when `utf8` is not UTF-8: such a name cannot be handed on faithfully.
std::wstring Wide(const std::string& utf8) {
    const int units =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(), -1, nullptr, 0);
    if (units <= 1) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(), -1, wide.data(), units);
    wide.pop_back();  // the terminating NUL
    return wide;
}

std::string Utf8(const std::wstring& wide) {
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return std::string();
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, utf8.data(), bytes, nullptr, nullptr);
    utf8.pop_back();
    return utf8;
}

std::size_t NameStart(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"/\\:");
    return separator == std::wstring::npos ? 0 : separator + 1;
}

bool IsLowSurrogate(wchar_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Only tells temporaries apart; CREATE_NEW is what keeps them unique.
std::wstring RandomChars() {
    static const wchar_t kChars[] =
        L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::uint32_t state = 0;
    if (state == 0) state = (GetTickCount() ^ (GetCurrentProcessId() << 16)) | 1u;
    std::wstring chars;
    for (std::size_t i = 0; i < kRandomChars; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        chars += kChars[state % (sizeof kChars / sizeof kChars[0] - 1)];
    }
    return chars;
}

bool SystemFail(std::string* reason, DWORD error) {
    *reason = std::system_category().message(static_cast<int>(error));
    return false;
}

bool Fail(std::string* reason, int error) {
    *reason = std::strerror(error);
    return false;
}

// Wraps a handle in a stream; the handle is closed when that fails.
std::FILE* StreamOf(HANDLE handle) {
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "wb");
    if (stream == nullptr) _close(fd);
    return stream;
}

}  // namespace

Target Inspect(const std::string& name) {
    Target target;
    target.name = name;
    const std::wstring wide = Wide(name);
    if (wide.empty()) {
        target.kind = Kind::Other;
        return target;
    }
    struct _stati64 st {};  // XP's C runtime has no _wstat64
    if (_wstati64(wide.c_str(), &st) != 0) return target;
    target.exists = true;
    const unsigned type = st.st_mode & _S_IFMT;
    target.kind = type == _S_IFREG   ? Kind::Regular
                  : type == _S_IFCHR ? Kind::CharDevice
                                     : Kind::Other;
    return target;
}

bool Begin(const Target& target, Replacement* replacement) {
    *replacement = Replacement{};
    if (target.kind != Kind::Regular && target.kind != Kind::Missing) return false;
    const std::wstring wide = Wide(target.name);
    if (wide.empty()) return false;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    const DWORD old = GetFileAttributesW(wide.c_str());
    const bool replacing = old != INVALID_FILE_ATTRIBUTES;
    if (replacing) {
        if ((old & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) return false;
        if ((old & kKeptAttributes) != 0) attributes = old & kKeptAttributes;
    }
    const std::size_t start = NameStart(wide);
    const std::wstring prefix =
        wide.substr(0, start) + L"." + KeptName(wide.substr(start), IsLowSurrogate) + L".";
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring temporary;
    for (int attempt = 0; attempt < kNameAttempts && handle == INVALID_HANDLE_VALUE; ++attempt) {
        // Appended rather than added: GCC 12 sees a false overlap in the fortified copy of a sum.
        temporary = prefix;
        temporary.append(RandomChars());
        handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                             attributes, nullptr);
        const DWORD error = handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (error != 0 && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    if (handle == INVALID_HANDLE_VALUE) return false;
    replacement->target = target.name;
    replacement->temporary = Utf8(temporary);
    replacement->replacing = replacing;
    replacement->stream = StreamOf(handle);
    if (replacement->stream == nullptr) Discard(replacement);
    return replacement->stream != nullptr;
}

bool BeginInPlace(const Target& target, Replacement* replacement) {
    *replacement = Replacement{};
    replacement->target = target.name;
    const std::wstring wide = Wide(target.name);
    if (wide.empty()) return false;
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    replacement->stream = StreamOf(handle);
    return replacement->stream != nullptr;
}

bool Finish(Replacement* replacement, std::string* reason) {
    std::FILE* stream = replacement->stream;
    replacement->stream = nullptr;
    if (stream == nullptr) return Fail(reason, EBADF);
    bool ok = std::fflush(stream) == 0 || Fail(reason, errno);
    if (ok && std::ferror(stream) != 0) ok = Fail(reason, EIO);
    if (ok && !replacement->temporary.empty()) {
        HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
        if (!FlushFileBuffers(handle)) ok = SystemFail(reason, GetLastError());
    }
    if (std::fclose(stream) != 0 && ok) ok = Fail(reason, errno);
    return ok;
}

bool Commit(Replacement* replacement, std::string* reason) {
    if (replacement->temporary.empty()) return true;
    if (!MoveFileExW(Wide(replacement->temporary).c_str(), Wide(replacement->target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        SystemFail(reason, GetLastError());
        Discard(replacement);
        return false;
    }
    replacement->temporary.clear();
    return true;
}

void Discard(Replacement* replacement) {
    if (replacement->stream != nullptr) std::fclose(replacement->stream);
    replacement->stream = nullptr;
    if (!replacement->temporary.empty()) DeleteFileW(Wide(replacement->temporary).c_str());
    replacement->temporary.clear();
}

}  // namespace filereplace
