// Which backend a run gets, and when privileges are given up relative to reaching the port and
// opening the simulator's file.
#include <gtest/gtest.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <array>
#include <filesystem>

#include "fake_kernel.h"
#include "portio/backends.h"

namespace {

using portio::AccessOutcome;
using portio::BackendKind;

// A backend whose every read answers 0x00 and whose writes do nothing. A Ready choice hands it
// back unchanged, so a read of 0x00 tells it apart from the backend ChooseBackend supplies when no
// way to the port is usable, which reads 0xFF.
class NullPort final : public portio::PortBackend {
  public:
    std::uint8_t Read(std::uint16_t) override { return 0x00; }
    void Write(std::uint16_t, std::uint8_t) override {}
};

// Records the order in which the choice asks for each way to the port and drops privileges.
struct Scenario {
    // Both ways default to failing, so a bare Scenario reaches no port unless a test turns one on.
    explicit Scenario(bool device = false, bool direct = false)
        : device_works(device), direct_works(direct) {}

    bool device_works;
    bool direct_works;
    // When set, the device way reports the port as in use and returns no backend, whatever
    // device_works says.
    bool device_in_use = false;
    // Returned by drop_privileges. When false, the choice must stop with drop_privileges' reason.
    bool drop_works = true;
    bool elevated = false;
    // Returned by parallel_hardware. With elevated set, only these bases and the legacy ones may
    // be opened.
    std::vector<std::uint16_t> hardware;  // parallel ports beyond the legacy three
    // When set, lock_bases refuses with in_use, and the choice must then ask neither port way.
    bool locked_elsewhere = false;
    // Each callback appends its name, so a test compares the whole sequence to check which ways
    // were asked and in what order.
    std::vector<std::string> events;

    // Every callback captures this, so the Scenario must outlive the returned inputs and the
    // ChooseBackend call that uses them. An empty forced means no PORTIO choice and an empty
    // linksim means no simulator.
    portio::ChoiceInputs Inputs(std::string forced = "", std::string linksim = "") {
        portio::ChoiceInputs in;
        in.forced = std::move(forced);
        in.linksim = std::move(linksim);
        // The why is set even when a backend is returned. The expectations show that a Ready
        // result still has an empty reason, so a refusal only counts when its way fails.
        in.device = [this](std::span<const std::uint16_t>, portio::Refusal* refusal) {
            events.push_back("device");
            if (device_in_use) {
                refusal->why = "/dev/parport0 (the port at 0x378) is in use";
                refusal->in_use = true;
                // A typed empty pointer rather than nullptr, because every return of a lambda must
                // deduce the same type as the unique_ptr<NullPort> below.
                return std::unique_ptr<NullPort>();
            }
            refusal->why = "the kernel knows no parallel port at 0x378";
            return device_works ? std::make_unique<NullPort>() : nullptr;
        };
        in.direct = [this](std::span<const std::uint16_t>, portio::Refusal* refusal) {
            events.push_back("direct");
            refusal->why = "direct port I/O refused";
            return direct_works ? std::make_unique<NullPort>() : nullptr;
        };
        // The why is written on every call, but the expectations use it only when drop_works is
        // false, where it follows "cannot give up elevated privileges: ".
        in.drop_privileges = [this](std::string* why) {
            events.push_back("drop");
            *why = "setresuid: Operation not permitted";
            return drop_works;
        };
        in.lock_bases = [this](std::span<const std::uint16_t>, portio::Refusal* refusal) {
            events.push_back("lock");
            // A BaseLocks object stands for the locks being held. The typed empty pointer below
            // keeps the deduced return type the same.
            if (!locked_elsewhere) return std::make_unique<portio::BaseLocks>();
            refusal->why = "the flash linker at 0x378 is in use by another program";
            refusal->in_use = true;
            return std::unique_ptr<portio::BaseLocks>();
        };
        in.elevated = [this] { return elevated; };
        in.parallel_hardware = [this] { return hardware; };
        return in;
    }
};

// The single legacy base 0x378 that every reason in these tables names.
constexpr std::array<std::uint16_t, 1> kBase{0x378};

// With no PORTIO value, the order is lock, direct, device, then drop. A working direct way skips
// the device, and drop comes last in every case. When both ways fail, the Absent result joins the
// two reasons as device's then direct's with "; ", even though direct is asked first. A device in
// use gives Unusable with kind Ppdev and the device's reason alone.
TEST(BackendChoice, WithoutPortioDirectIoComesBeforeTheDeviceAndTheAbsentPortLast) {
    struct Case {
        bool device, direct, in_use;
        AccessOutcome outcome;
        BackendKind kind;
        std::vector<std::string> events;
        std::string reason;
    };
    const Case cases[] = {
        {true,
         true,
         false,
         AccessOutcome::Ready,
         BackendKind::Direct,
         {"lock", "direct", "drop"},
         ""},
        {true,
         false,
         false,
         AccessOutcome::Ready,
         BackendKind::Ppdev,
         {"lock", "direct", "device", "drop"},
         ""},
        {false,
         false,
         false,
         AccessOutcome::Refused,
         BackendKind::Absent,
         {"lock", "direct", "device", "drop"},
         "the kernel knows no parallel port at 0x378; direct port I/O refused"},
        // Another program has the port: the run stops instead of going on without it.
        {false,
         false,
         true,
         AccessOutcome::Unusable,
         BackendKind::Ppdev,
         {"lock", "direct", "device", "drop"},
         "/dev/parport0 (the port at 0x378) is in use"},
    };
    // A fresh Scenario per case, so events start empty each time.
    for (const Case& c : cases) {
        Scenario s(c.device, c.direct);
        s.device_in_use = c.in_use;
        portio::Choice choice = portio::ChooseBackend(kBase, s.Inputs());
        EXPECT_EQ(choice.result.outcome, c.outcome);
        EXPECT_EQ(choice.result.kind, c.kind);
        EXPECT_EQ(choice.result.reason, c.reason);
        EXPECT_EQ(s.events, c.events);
        // The choice hands back a backend in every outcome, including Refused and Unusable.
        ASSERT_NE(choice.backend, nullptr);
    }
}

// A forced way is the only one asked, and its failure is Unusable with the reason prefixed by
// "PORTIO=<value>: ". "absent" asks for no lock and no way. An unknown value such as "parport" is
// refused with kind Absent, and only the drop is recorded.
TEST(BackendChoice, PortioForcesOneBackendWithoutFallingBack) {
    struct Case {
        std::string forced;
        bool device, direct;
        AccessOutcome outcome;
        BackendKind kind;
        std::vector<std::string> events;
        std::string reason;
    };
    const Case cases[] = {
        {"ppdev",
         true,
         true,
         AccessOutcome::Ready,
         BackendKind::Ppdev,
         {"lock", "device", "drop"},
         ""},
        {"ppdev",
         false,
         true,
         AccessOutcome::Unusable,
         BackendKind::Ppdev,
         {"lock", "device", "drop"},
         "PORTIO=ppdev: the kernel knows no parallel port at 0x378"},
        {"direct",
         true,
         true,
         AccessOutcome::Ready,
         BackendKind::Direct,
         {"lock", "direct", "drop"},
         ""},
        {"direct",
         true,
         false,
         AccessOutcome::Unusable,
         BackendKind::Direct,
         {"lock", "direct", "drop"},
         "PORTIO=direct: direct port I/O refused"},
        {"absent", true, true, AccessOutcome::Absent, BackendKind::Absent, {"drop"}, ""},
        {"parport",
         true,
         true,
         AccessOutcome::Unusable,
         BackendKind::Absent,
         {"drop"},
         "PORTIO='parport' is not a port access; use ppdev, direct or absent"},
    };
    for (const Case& c : cases) {
        Scenario s(c.device, c.direct);
        portio::Choice choice = portio::ChooseBackend(kBase, s.Inputs(c.forced));
        EXPECT_EQ(choice.result.outcome, c.outcome) << c.forced;
        EXPECT_EQ(choice.result.kind, c.kind) << c.forced;
        EXPECT_EQ(choice.result.reason, c.reason) << c.forced;
        EXPECT_EQ(s.events, c.events) << c.forced;
        ASSERT_NE(choice.backend, nullptr);
        // Only a Ready choice returns the NullPort. Every other outcome reads 0xFF at the status
        // register 0x379.
        const bool ready = c.outcome == AccessOutcome::Ready;
        EXPECT_EQ(choice.backend->Read(0x379), ready ? 0x00 : 0xFF);
    }
}

// A setuid/setgid start or raised file capabilities ask for port rights only at the bases of
// parallel ports, and refuse any other before asking for any; a plain run keeps its freedom.
TEST(BackendChoice, AStartWithMoreRightsReachesOnlyParallelPorts) {
    // The expected outcome is compared with the reason streamed, so a mismatch shows why the
    // choice refused.
    struct Case {
        const char* name;
        bool elevated;
        std::vector<std::uint16_t> bases;
        std::string forced;
        AccessOutcome outcome;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"keyboard controller", true, {0x60}, "", AccessOutcome::Unusable, {"drop"}},
        {"reset control, forced", true, {0xCF9}, "direct", AccessOutcome::Unusable, {"drop"}},
        {"through the device", true, {0x60}, "ppdev", AccessOutcome::Unusable, {"drop"}},
        {"legacy base", true, {0x378}, "", AccessOutcome::Ready, {"lock", "direct", "drop"}},
        {"listed card", true, {0xD010}, "", AccessOutcome::Ready, {"lock", "direct", "drop"}},
        {"the window's search",
         true,
         {0x378, 0x278, 0x3BC, 0xD010},
         "",
         AccessOutcome::Ready,
         {"lock", "direct", "drop"}},
        {"absent port asks for nothing", true, {0x60}, "absent", AccessOutcome::Absent, {"drop"}},
        {"plain run", false, {0x60}, "", AccessOutcome::Ready, {"lock", "direct", "drop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the direct way works, so each Ready outcome here means the direct way was reached.
        Scenario s(false, true);
        s.elevated = c.elevated;
        // 0x378 is also legacy, and 0xD010 is the one extra base the elevated run may use.
        s.hardware = {0xD010, 0x378};
        portio::Choice choice = portio::ChooseBackend(c.bases, s.Inputs(c.forced));
        EXPECT_EQ(choice.result.outcome, c.outcome) << choice.result.reason;
        EXPECT_EQ(s.events, c.events);
        // Privileges are dropped in every case, including those refused before any way was asked.
        EXPECT_TRUE(choice.privileges_dropped);
        ASSERT_NE(choice.backend, nullptr);
    }
    // Worked example: the hardware {0xD010, 0x378} and the legacy three give the list "0x378,
    // 0x278, 0x3BC, 0xD010". The legacy bases come first, and 0x378 appears only once.
    Scenario s(false, true);
    s.elevated = true;
    s.hardware = {0xD010, 0x378};
    const std::array<std::uint16_t, 1> keyboard{0x60};
    EXPECT_EQ(portio::ChooseBackend(keyboard, s.Inputs()).result.reason,
              "0x60 is not the base of a parallel port. Started with more rights than its user "
              "(setuid, setgid or file capabilities), the program opens only parallel ports: "
              "0x378, 0x278, 0x3BC, 0xD010; run it as root to use another port");
}

// A port another program holds is left alone: no right is asked for and no device opened.
TEST(BackendChoice, ABaseLockedByAnotherProgramStopsTheRunBeforeThePortIsTouched) {
    // Every forced value, empty included, stops at the lock. The reason is the lock's why as it
    // stands, with no PORTIO prefix even when a way was forced.
    for (const char* forced : {"", "direct", "ppdev"}) {
        SCOPED_TRACE(forced);
        Scenario s(true, true);
        s.locked_elsewhere = true;
        portio::Choice choice = portio::ChooseBackend(kBase, s.Inputs(forced));
        EXPECT_EQ(choice.result.outcome, AccessOutcome::Unusable);
        EXPECT_EQ(choice.result.reason, "the flash linker at 0x378 is in use by another program");
        EXPECT_EQ(s.events, (std::vector<std::string>{"lock", "drop"}));
        ASSERT_NE(choice.backend, nullptr);
        EXPECT_EQ(choice.backend->Read(0x379), 0xFF);
    }
}

// Makes a unique directory under the system temp directory and removes it with all its contents
// when destroyed.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "choice-XXXXXX").string();
        // mkdtemp rewrites the X characters in place, so it needs the writable buffer of pattern
        // rather than a string literal.
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    // Only joins the name to the directory. No file is created.
    std::filesystem::path operator/(const char* name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// A simulator path wins over PORTIO=ppdev even though both real ways would work, so no lock,
// direct or device way is asked.
TEST(BackendChoice, LinksimWinsOverPortioAndItsFileIsOpenedOnlyAfterTheDrop) {
    TempDir dir;
    const std::string cart = (dir / "cart.bin").string();
    Scenario s(true, true);
    portio::ChoiceInputs in = s.Inputs("ppdev", cart);
    // Starts true so the final check fails if the drop is never called.
    bool file_existed_at_drop = true;
    in.drop_privileges = [&](std::string*) {
        s.events.push_back("drop");
        // Recording existence at the drop shows the cartridge file is made only after privileges
        // are given up.
        file_existed_at_drop = std::filesystem::exists(cart);
        return true;
    };
    portio::Choice choice = portio::ChooseBackend(kBase, in);
    EXPECT_EQ(choice.result.kind, BackendKind::Simulated);
    EXPECT_EQ(choice.result.outcome, AccessOutcome::Ready) << choice.result.reason;
    EXPECT_EQ(s.events, std::vector<std::string>{"drop"});
    EXPECT_FALSE(file_existed_at_drop);
    // The simulator creates its cartridge as 4 × 1024 × 1024 = 4194304 bytes.
    EXPECT_EQ(std::filesystem::file_size(cart), 4u * 1024 * 1024);
}

TEST(BackendChoice, ASimulatorThatCannotBeSetUpIsNotUsable) {
    TempDir dir;
    Scenario s;
    portio::ChoiceInputs in = s.Inputs("", (dir / "cart.bin").string());
    // An option the simulator refuses still picks kind Simulated, but makes it Unusable, with a
    // reason that names the option.
    in.linksim_opts = "turbo";
    portio::Choice choice = portio::ChooseBackend(kBase, in);
    EXPECT_EQ(choice.result.kind, BackendKind::Simulated);
    EXPECT_EQ(choice.result.outcome, AccessOutcome::Unusable);
    EXPECT_NE(choice.result.reason.find("turbo"), std::string::npos) << choice.result.reason;
}

TEST(BackendChoice, PrivilegesThatCannotBeDroppedStopTheRunAndReleaseThePort) {
    // The drop fails with and without a simulator path. In neither case may the simulator's file
    // be created.
    for (const char* linksim : {"", "never-opened.bin"}) {
        fakekernel::Reset();
        // A fake kernel with port 0 at 0x378, so the device way really opens and claims through
        // ppdev::Open.
        fakekernel::Tree tree({{0, 0x378}});
        Scenario s;
        s.drop_works = false;
        portio::ChoiceInputs in = s.Inputs("", linksim);
        in.device = [&tree](std::span<const std::uint16_t> bases, portio::Refusal* refusal) {
            return portio::ppdev::Open(bases, fakekernel::FakeSyscalls(), tree.roots(), refusal);
        };
        portio::Choice choice = portio::ChooseBackend(kBase, in);
        EXPECT_FALSE(choice.privileges_dropped) << linksim;
        EXPECT_EQ(choice.result.outcome, AccessOutcome::Unusable);
        EXPECT_EQ(choice.result.reason,
                  "cannot give up elevated privileges: setresuid: Operation not permitted");
        EXPECT_FALSE(std::filesystem::exists("never-opened.bin"));
        // Only the empty-linksim pass opened the device. The last kernel call being a close shows
        // the port was released after the failed drop.
        if (*linksim == '\0') {
            ASSERT_GE(fakekernel::Kernel().calls.size(), 2u);
            EXPECT_EQ(fakekernel::Kernel().calls.back().op, fakekernel::Op::Close);
        }
    }
}

TEST(BackendChoice, ABaseWithoutAMatchingDeviceEndsAtTheAbsentPortWithBothReasons) {
    fakekernel::Reset();
    // The fake kernel knows only 0x278, so no device matches 0x378. ppdev::Open gives the same
    // wording as Scenario's device way and opens no path.
    fakekernel::Tree tree({{0, 0x278}});
    Scenario s(false, false);
    portio::ChoiceInputs in = s.Inputs();
    in.device = [&](std::span<const std::uint16_t> bases, portio::Refusal* refusal) {
        s.events.push_back("device");
        return portio::ppdev::Open(bases, fakekernel::FakeSyscalls(), tree.roots(), refusal);
    };
    portio::Choice choice = portio::ChooseBackend(kBase, in);
    EXPECT_EQ(choice.result.kind, BackendKind::Absent);
    EXPECT_EQ(choice.result.outcome, AccessOutcome::Refused);
    EXPECT_EQ(choice.result.reason,
              "the kernel knows no parallel port at 0x378; direct port I/O refused");
    EXPECT_EQ(s.events, (std::vector<std::string>{"lock", "direct", "device", "drop"}));
    EXPECT_TRUE(fakekernel::Kernel().opened_paths.empty());
}

// Where the system has no parallel-port device at all (Windows), the reason for no port is
// direct access's alone: what to install, not that a Linux device is missing.
TEST(BackendChoice, ADeviceThatThisSystemLacksLeavesItsReasonOut) {
    // The not_here refusal has its why dropped, so the reason is the direct way's alone, with no
    // "; " join.
    Scenario s(false, false);
    portio::ChoiceInputs in = s.Inputs();
    in.device = [](std::span<const std::uint16_t>, portio::Refusal* refusal) {
        refusal->why = "the kernel's parallel-port device is used only on Linux";
        refusal->not_here = true;
        return std::unique_ptr<NullPort>();
    };
    portio::Choice choice = portio::ChooseBackend(kBase, in);
    EXPECT_EQ(choice.result.outcome, AccessOutcome::Refused);
    EXPECT_EQ(choice.result.reason, "direct port I/O refused");
}

}  // namespace
