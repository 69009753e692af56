// pad_flight_test.cpp — the pads as flight controls, over scripted pad slots: where sticks
// and triggers press and let go, which way is up, a pad beside the keyboard, a pad
// pulled out, the phantom trigger, the focus, and Start and Back through the main loop.
#include <gtest/gtest.h>

#include "app/pad_flight.h"
#include "app/win_main.h"
#include "app/window_proc.h"
#include "tests/app/render_spy.h"

using fake::Fake;

namespace {

constexpr uint32_t kKeyQ = 0x51;

class PadFlightTest : public ShellTest {
protected:
    // Slot 0 holds `pad` for one poll, as the main loop polls in an idle pass.
    void Poll(const PlatPadState& pad, bool focused = true) {
        Fake().pads[0] = pad;
        PollPads(focused);
    }
};

PlatPadState Stick(int16_t x, int16_t y) { return {0, 0, 0, x, y, 0, 0}; }
PlatPadState Triggers(uint8_t left, uint8_t right) { return {0, left, right, 0, 0, 0, 0}; }
PlatPadState Buttons(uint16_t bits) { return {bits, 0, 0, 0, 0, 0, 0}; }

}  // namespace

// Each row is one poll after the one before: the press and release points, and how far
// a deflection past the dead zone turns.
TEST_F(PadFlightTest, SticksAndTriggersPressAndLetGoAtTheirOwnPoints) {
    const struct {
        int16_t thumbLY;
        uint8_t rightTrigger;
        float   up;   // g_padKeys[VK_UP] after it
        bool    q;
    } polls[] = {
        {0, 0, 0, false},           {14745, 29, 0, false},        // 0.45 of the way, 29/255: not yet
        {18022, 30, (0.55f - 0.3f) / 0.7f, true},                 // 0.55: held, a share of a step
        {11468, 20, (0.35f - 0.3f) / 0.7f, true},                 // back to 0.35 and 20: still held
        {9500, 19, 0, false},        {32767, 255, 1, true},       // under 0.3 and 20: let go; full
    };
    for (const auto& p : polls) {
        SCOPED_TRACE(p.thumbLY);
        Poll({0, 0, p.rightTrigger, 0, p.thumbLY, 0, 0});
        EXPECT_NEAR(g_padKeys[VK_UP], p.up, 1e-3f);
        EXPECT_EQ(g_padKeys[kKeyQ] > 0, p.q);
    }
}

// The platform reports sticks up-positive, as XInput does: pushed up is Up, and the
// most negative value is a full Down, not an overflow.
TEST_F(PadFlightTest, TheStickAndTheDPadHoldTheArrowsTheWayTheyPoint) {
    const struct {
        PlatPadState pad;
        uint32_t     key;
    } cases[] = {{Stick(0, 32767), VK_UP},          {Stick(0, -32768), VK_DOWN},
                 {Stick(32767, 0), VK_RIGHT},       {Stick(-32768, 0), VK_LEFT},
                 {Buttons(PAD_DPAD_UP), VK_UP},     {Buttons(PAD_DPAD_LEFT), VK_LEFT},
                 {Buttons(PAD_A), kKeyQ},           {Triggers(255, 0), 'A'},
                 {Buttons(PAD_B), 'A'},             {Buttons(PAD_BACK), VK_ESCAPE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Poll(PlatPadState{});
        Poll(c.pad);
        const uint32_t keys[] = {VK_UP, VK_DOWN, VK_RIGHT, VK_LEFT, kKeyQ, 'A', VK_ESCAPE};
        for (const uint32_t key : keys)
            EXPECT_EQ(g_padKeys[key], key == c.key ? 1.0f : 0.0f) << key;
    }
}

// The keyboard's table is the keyboard's: a pad let go, pulled out or unfocused lets go
// of what it held and leaves held keys alone; a second pad holds on by itself.
TEST_F(PadFlightTest, APadLetsGoOfWhatItHeldAndNothingElse) {
    g_keys[VK_LEFT] = 1;
    Poll(Stick(-32768, 0));
    Fake().pads[1] = Buttons(PAD_A);
    PollPads(true);
    EXPECT_EQ(g_padKeys[VK_LEFT], 1.0f);
    EXPECT_EQ(g_padKeys[kKeyQ], 1.0f);
    Fake().pads[0].reset();
    PollPads(true);
    EXPECT_EQ(g_padKeys[VK_LEFT], 0.0f);
    EXPECT_EQ(g_padKeys[kKeyQ], 1.0f) << "the other pad still holds Q";
    PollPads(false);
    EXPECT_EQ(g_padKeys[kKeyQ], 0.0f) << "nothing while the window lacks the focus";
    EXPECT_EQ(g_keys[VK_LEFT], 1);
}

// A trigger the pad reports as half pressed from the start counts only after it has
// read as let go; a pad plugged in again starts over.
TEST_F(PadFlightTest, ATriggerCountsOnlyOnceItHasReadAsLetGo) {
    Poll(Triggers(128, 0));
    Poll(Triggers(128, 0));
    EXPECT_EQ(g_padKeys['A'], 0.0f);
    Poll(Triggers(0, 0));
    Poll(Triggers(128, 0));
    EXPECT_EQ(g_padKeys['A'], 1.0f);
    Fake().pads[0].reset();
    PollPads(true);
    Poll(Triggers(128, 0));
    EXPECT_EQ(g_padKeys['A'], 0.0f);
}

// Start rebuilds once per press however long it is held; Back ends the flight with 0.
TEST_F(PadFlightTest, StartRebuildsOncePerPressAndBackEnds) {
    int step = 0;
    Fake().onEmptyPeek = [&] {
        const uint16_t script[] = {PAD_START, PAD_START, PAD_START, 0, PAD_START, 0, PAD_BACK};
        Fake().pads[0]          = Buttons(step < 7 ? script[step] : uint16_t{PAD_BACK});
        ++step;
    };
    EXPECT_EQ(WinMain(), 0);
    EXPECT_EQ(Fake().windowsCreated, 3);
    EXPECT_EQ(g_keys[VK_ESCAPE], 0) << "the keyboard's Esc was never pressed";
}
