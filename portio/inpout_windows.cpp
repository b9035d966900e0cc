// InpOut32 / InpOutx64: the usual port driver of 64-bit Windows, where GiveIO does not load.
// Its DLL installs and opens the driver itself; every access is one call into it.
#include <windows.h>

#include "portio/port_rights_windows.h"

namespace portio {
namespace {

#if defined(_WIN64)
constexpr const wchar_t* kDllName = L"inpoutx64.dll";
constexpr const char* kDllShownName = "inpoutx64.dll";
#else
constexpr const wchar_t* kDllName = L"inpout32.dll";
constexpr const char* kDllShownName = "InpOut32.dll";
#endif

using InpFn = short(WINAPI*)(short port);
using OutFn = void(WINAPI*)(short port, short value);
using IsOpenFn = BOOL(WINAPI*)();

template <typename Fn>
Fn Lookup(HMODULE dll, const char* name) {
    // Through the generic function pointer type, which converts to any other without a warning.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(dll, name)));
}

class InpOutPort final : public PortBackend {
  public:
    InpOutPort(HMODULE dll, InpFn inp, OutFn out) : dll_(dll), inp_(inp), out_(out) {}
    ~InpOutPort() override { FreeLibrary(dll_); }
    InpOutPort(const InpOutPort&) = delete;
    InpOutPort& operator=(const InpOutPort&) = delete;

    std::uint8_t Read(std::uint16_t port) override {
        return static_cast<std::uint8_t>(inp_(static_cast<short>(port)));
    }
    void Write(std::uint16_t port, std::uint8_t value) override {
        out_(static_cast<short>(port), static_cast<short>(value));
    }

  private:
    HMODULE dll_;
    InpFn inp_;
    OutFn out_;
};

}  // namespace

std::unique_ptr<PortBackend> TryInpOut(std::string* why) {
    HMODULE dll = LoadLibraryW(kDllName);
    if (dll == nullptr) {
        *why = std::string(kDllShownName) + " is not installed either";
        return nullptr;
    }
    const auto inp = Lookup<InpFn>(dll, "Inp32");
    const auto out = Lookup<OutFn>(dll, "Out32");
    const auto is_open = Lookup<IsOpenFn>(dll, "IsInpOutDriverOpen");
    if (inp == nullptr || out == nullptr || is_open == nullptr) {
        *why = std::string(kDllShownName) + " lacks Inp32, Out32 or IsInpOutDriverOpen";
        FreeLibrary(dll);
        return nullptr;
    }
    // The DLL opens its driver when it is loaded; without administrator rights the first time
    // (when it installs the driver) that fails.
    if (!is_open()) {
        *why = std::string(kDllShownName) +
               " could not open its driver (run the program once as administrator to install it)";
        FreeLibrary(dll);
        return nullptr;
    }
    return std::make_unique<InpOutPort>(dll, inp, out);
}

}  // namespace portio
