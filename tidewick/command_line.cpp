#include "tidewick/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dumpcheck/dat.h"
#include "tidewick/console.h"
#include "tidewick/dump_report.h"
#include "tidewick/settings.h"

namespace tidewick {
namespace {

// The first /p that was not a port number; the run is refused once the arguments are read.
const char* refused_port_switch = nullptr;

// -1 when `c` is not a digit of `base` (10 or 16).
int DigitValue(char c, std::uint32_t base) {
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int RefusePort(const char* given) {
    std::printf(
        "Invalid port \"%s\": give the base in decimal (888) or hexadecimal (0x378), "
        "at most 0x%X.\n",
        given, static_cast<unsigned>(kHighestPort));
    return Failed();
}

char FoldLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

void ArmPauseOnError() {
    static bool armed = false;
    if (armed) return;
    armed = true;
    std::atexit(PauseOnError);
}

}  // namespace

void PrintBanner() {
    std::fputs("Tidewick v1.01\n\n", stdout);
}

void PrintHelp() {
    // The DOS help screen as it always read, then the three whole words a Unix user tries.
    std::fputs(
        "Syntax: Tidewick [<option(s)>] [<filename>]\n"
        "\n"
        "  /?           Shows this help screen.\n"
        "  /p<port>     Specified the port to use. Default = 0x378.\n"
        "                 (overridden by TWKPORT environment setting)\n"
        "  /w           Write & verify the specified file.\n"
        "  /v           Verify the specified file.\n"
        "  /i           Displays cartridge info.\n"
        "  /b           Backs up cartridge.\n"
        "  /y           Use YES on all questions.\n"
        "  /e           Pause on errors.\n"
        "  <filename>   File to write, backup or/and verify.\n"
        "\n"
        "For example: \"Tidewick /b /i /v /w mygame.ngp\" would\n"
        "  flash mygame.ngp, display info, back-up and then verify.\n"
        "  Quite useless example, but it shows the sequence.\n"
        "\n"
        "  /u           Update: writes the specified file as /w leaves it, erasing\n"
        "                 and programming only what differs. Not with /w.\n"
        "\n"
        "  --help       Shows this help screen, as /? does.\n"
        "  --version    Shows the banner alone.\n"
        "  --           Ends the switches: every later argument is a file name,\n"
        "                 even one that starts with / or -.\n",
        stdout);
    // Debian has no XML parser for MinGW: the Windows build prints the checksums alone.
    std::fputs(dumpcheck::DatMatchingAvailable()
                   ? "  --dat FILE   Matches backups and checked files against a DAT file.\n"
                     "                 (or the CARTDAT environment setting)\n"
                   : "  --dat FILE   No DAT matching in this Windows build: backups and\n"
                     "                 checked files get their checksums only.\n",
               stdout);
    std::fputs("\n", stdout);
}

bool ParsePortNumber(const char* text, std::uint32_t* port) {
    const char* p = text;
    std::uint32_t base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    if (*p == '\0') return false;
    std::uint32_t value = 0;
    for (; *p != '\0'; ++p) {
        const int digit = DigitValue(*p, base);
        if (digit < 0) return false;
        value = value * base + static_cast<std::uint32_t>(digit);
        if (value > kHighestPort) return false;
    }
    *port = value;
    return true;
}

bool ReadArguments(int argc, char** argv) {
    bool switches_ended = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (switches_ended || (arg[0] != '/' && arg[0] != '-')) {
            FileArgument = arg;
            std::printf("Filename: \"%s\".\n", arg);
            continue;
        }
        // Whole words a Unix user tries; any other argument keeps its DOS meaning, so
        // "--x" still names the switch '-'.
        if (std::strcmp(arg, "--") == 0) {
            // Without it, an absolute path could never be given: "/" starts a switch.
            switches_ended = true;
            continue;
        }
        if (std::strcmp(arg, "--help") == 0) {
            PrintHelp();
            return false;
        }
        if (std::strcmp(arg, "--version") == 0) return false;  // the banner is already out
        if (std::strcmp(arg, "--dat") == 0) {
            if (i + 1 < argc) {
                DatArgument = argv[++i];
            } else {
                std::printf("Warning: --dat needs a file name!\n");
            }
            continue;
        }
        switch (FoldLower(arg[1])) {
            case '?':
                PrintHelp();
                return false;
            case 'p':
                if (!ParsePortNumber(arg + 2, &LinkerPort) && refused_port_switch == nullptr) {
                    refused_port_switch = arg;
                }
                break;
            case 'w':
                WriteSwitch = true;
                break;
            case 'v':
                VerifySwitch = true;
                break;
            case 'i':
                InfoSwitch = true;
                break;
            case 'b':
                BackupSwitch = true;
                break;
            case 'y':
                YesToAll = true;
                break;
            case 'u':
                UpdateSwitch = true;
                break;
            case 'e':
                ArmPauseOnError();
                break;
            default:
                // A lone "/" names its terminating NUL, as typed.
                std::printf("Warning: Invalid option '%c'!\n", arg[1]);
                break;
        }
    }
    return true;
}

bool ApplyPortEnvironment() {
    // Refused even when TWKPORT would override it: a garbled /p is a mistake either way.
    if (refused_port_switch != nullptr) return RefusePort(refused_port_switch) == 0;
    const char* port = std::getenv("TWKPORT");
    if (port != nullptr && !ParsePortNumber(port, &LinkerPort)) {
        return RefusePort((std::string("TWKPORT=") + port).c_str()) == 0;
    }
    return true;
}

}  // namespace tidewick
