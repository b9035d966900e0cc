// A stand-in for the InpOut32 DLL, for the Wine cases: Wine has no port driver, so this one
// answers as a port with nothing on it (every read 0xFF) and notes each access in the file
// FAKE_INPOUT_LOG names, so that a case can see the programs went through the DLL.
// FAKE_INPOUT=closed makes it say that its driver did not open.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Note(const char* what, short port, short value) {
    const char* path = std::getenv("FAKE_INPOUT_LOG");
    if (path == nullptr) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s %x %x\n", what, static_cast<unsigned>(port) & 0xFFFFu,
                     static_cast<unsigned>(value) & 0xFFu);
        std::fclose(f);
    }
}

}  // namespace

extern "C" {

__declspec(dllexport) BOOL WINAPI IsInpOutDriverOpen() {
    const char* mode = std::getenv("FAKE_INPOUT");
    return mode != nullptr && std::strcmp(mode, "closed") == 0 ? FALSE : TRUE;
}

__declspec(dllexport) short WINAPI Inp32(short port) {
    Note("in", port, 0xFF);
    return 0xFF;
}

__declspec(dllexport) void WINAPI Out32(short port, short value) {
    Note("out", port, value);
}
}
