// The window's start, the poll tick, Stop and Exit, with a stand-in window: what the LED, the
// labels, the buttons and Timer1 show, whatever toolkit draws them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cartloom/link/detect.h"
#include "cartloom/ops/handlers.h"
#include "cartloom/ops/operation_state.h"
#include "tests/ops_rig/ops_rig.h"

using namespace cartrig;

namespace {

std::map<std::string, bool> Buttons(bool cart_buttons, bool exit, bool stop) {
    return {{"Write", cart_buttons},
            {"Info", cart_buttons},
            {"Erase", cart_buttons},
            {"SaveData", cart_buttons},
            {"RestoreData", cart_buttons},
            {"Backup", cart_buttons},
            {"Verify", cart_buttons},
            {"Stop", stop},
            {"Exit", exit}};
}

}  // namespace

TEST(Poll, TheWindowStartsIdleWithEveryButtonButStopAndTheTimerRunning) {
    OpsRig rig;
    const StandInWindow& w = rig.window();
    EXPECT_EQ(w.log, std::vector<std::string>{""});
    EXPECT_EQ(w.enabled, Buttons(true, true, false));
    EXPECT_TRUE(w.timer_on);
    EXPECT_EQ(w.timer_interval, 1000);  // the first tick comes a second after the start
    EXPECT_EQ(w.led, Led::Off);
    for (LinkLabel label : {LinkLabel::padr, LinkLabel::ptype, LinkLabel::fsize}) {
        EXPECT_EQ(w.labels.at(label), "");
    }
    EXPECT_FALSE(Busy);
    EXPECT_TRUE(StopRequested);
}

TEST(Poll, IdleTicksShowTheLinkerAndTheCartridge) {
    struct Case {
        const char* name;
        std::uint32_t cart_bytes;
        std::string options;
        std::vector<Led> leds;  // after each of three ticks
        std::string padr, ptype, fsize;
        bool cart_buttons;
    };
    const Case cases[] = {
        {"32 Mbit cartridge",
         k32Mbit,
         "",
         {Led::Green, Led::Green, Led::Green},
         "378",
         "EPP",
         "32M",
         true},
        {"16 Mbit cartridge, SPP",
         k16Mbit,
         "spp",
         {Led::Green, Led::Green, Led::Green},
         "378",
         "SPP",
         "16M",
         true},
        // The buttons keep the state they had: each operation finds the missing cartridge itself.
        {"no cartridge",
         k32Mbit,
         "nocart",
         {Led::Green, Led::GreenDark, Led::Green},
         "378",
         "EPP",
         "",
         true},
        {"no linker", k32Mbit, "nolinker", {Led::Red, Led::RedDark, Led::Red}, "", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpsRig rig(Blank(c.cart_bytes), c.options);
        StandInWindow& w = rig.window();
        std::vector<Led> leds;
        for (int tick = 0; tick < 3; ++tick) {
            rig.Tick();
            leds.push_back(w.led);
        }
        EXPECT_EQ(leds, c.leds);
        EXPECT_EQ(w.labels[LinkLabel::padr], c.padr);
        EXPECT_EQ(w.labels[LinkLabel::ptype], c.ptype);
        EXPECT_EQ(w.labels[LinkLabel::fsize], c.fsize);
        EXPECT_EQ(w.enabled, Buttons(c.cart_buttons, true, false));
        EXPECT_EQ(w.timer_interval, 500);
        EXPECT_EQ(w.seconds_caption, "");
        EXPECT_EQ(rig.LogSince(), std::vector<std::string>{});
    }
}

// A linker that goes silent during the detection reads as a cartridge without a second chip, or
// as none: the tick counts it as no linker and keeps the size it knew.
TEST(Poll, ALinkerLostDuringTheDetectionCountsAsNoLinker) {
    OpsRig rig(Blank(k32Mbit));
    rig.Tick();
    ASSERT_EQ(CartSize, k32Mbit);
    const std::uint64_t accesses = rig.stats().port_reads + rig.stats().port_writes;
    OpsRig lost(Blank(k32Mbit), "unplug-after=" + std::to_string(accesses + accesses / 2));
    lost.Tick();
    lost.Tick();
    const StandInWindow& w = lost.window();
    EXPECT_EQ(w.labels.at(LinkLabel::fsize), "");
    EXPECT_EQ(w.labels.at(LinkLabel::padr), "");
    EXPECT_EQ(w.enabled, Buttons(false, true, false));
    EXPECT_EQ(w.led, Led::Red);
    EXPECT_EQ(CartSize, k32Mbit);
}

TEST(Poll, BusyTicksCountSecondsAndLeaveThePortAlone) {
    OpsRig rig(Blank(k32Mbit));
    rig.FirstTick();
    BeginOperation();
    StandInWindow& w = rig.window();
    EXPECT_EQ(w.seconds_caption, "0 Sec");
    EXPECT_EQ(w.enabled, Buttons(false, false, true));
    const Led led = w.led;
    rig.Tick(3);
    EXPECT_EQ(w.seconds_caption, "3 Sec");
    EXPECT_EQ(ElapsedSeconds, 3);
    EXPECT_EQ(w.timer_interval, 1000);
    EXPECT_EQ(w.led, led);
    EXPECT_EQ(rig.stats().port_reads + rig.stats().port_writes, 0u);
    StopClick();
    EXPECT_TRUE(StopRequested);
    EndOperation();
    rig.Tick();
    EXPECT_EQ(w.seconds_caption, "");
    EXPECT_EQ(ElapsedSeconds, 0);
}

TEST(Poll, ExitEndsTheProcessWithStatus0) {
    EXPECT_EXIT(
        {
            OpsRig rig;
            rig.FirstTick();
            ExitClick();
        },
        ::testing::ExitedWithCode(0), "");
}
