// sdl_pads_test.cpp — the SDL layer's pads against the real libSDL2 (or SDL3 under its
// name), driven through SDL's own virtual game controllers on a private X server: a pad
// is heard when attached, read the XInput way, let go when detached, heard again under
// its new instance id, two pads take two slots, and mappings SDL refuses in
// SDL_GAMECONTROLLERCONFIG stop nothing.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "platform/platform.h"
#include "tests/e2e/xvfb_harness.h"

namespace {

int32_t StubProc(WindowHandle, uint32_t, uint32_t, int32_t) { return 0; }

class SdlPadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // What a user's environment may hold: lines SDL cannot take, beside none it needs.
        setenv("SDL_GAMECONTROLLERCONFIG", "not a mapping\n03000000ffffffff,Broken,a:b99,leftx:q7,\n", 1);
        std::string why;
        ASSERT_TRUE(server_.Start(640, 480, 24, &why)) << why;
        setenv("DISPLAY", server_.DisplayName().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        WindowClass windowClass{};
        windowClass.windowProc = StubProc;
        windowClass.className  = "OpenGL";
        ASSERT_EQ(PlatRegisterClass(&windowClass), 1);
    }

    // A virtual controller, opened as a joystick of the test's own to drive it.
    SDL_Joystick* Attach() {
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* stick = SDL_JoystickOpen(index);
        Pump();
        return stick;
    }

    void Detach(SDL_Joystick* stick) {
        const SDL_JoystickID instance = SDL_JoystickInstanceID(stick);
        SDL_JoystickClose(stick);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == instance) SDL_JoystickDetachVirtual(i);
        Pump();
    }

    // The layer hears of devices, and SDL updates their state, while the queue is read.
    void Pump() {
        PlatMessage message;
        for (int i = 0; i < 3; ++i)
            while (PlatPeekMessage(&message)) {
            }
    }

    e2e::XvfbServer server_;
};

}  // namespace

TEST_F(SdlPadsTest, APadIsReadTheXInputWayAndHeardAgainAfterComingBack) {
    PlatPadState state;
    EXPECT_EQ(PlatGetPadState(0, &state), 0);
    for (int attach = 0; attach < 2; ++attach) {
        SCOPED_TRACE(attach);
        SDL_Joystick* stick = Attach();
        ASSERT_EQ(PlatGetPadState(0, &state), 1);
        SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, -32768);   // SDL's up
        SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
        SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
        SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_START, 1);
        SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
        Pump();
        ASSERT_EQ(PlatGetPadState(0, &state), 1);
        EXPECT_EQ(state.thumbLY, 32767);
        EXPECT_EQ(state.thumbLX, 32767);
        EXPECT_EQ(state.rightTrigger, 255);
        EXPECT_EQ(state.leftTrigger, 0);
        EXPECT_EQ(state.buttons, PAD_START | PAD_DPAD_LEFT);
        Detach(stick);
        EXPECT_EQ(PlatGetPadState(0, &state), 0);
        EXPECT_EQ(state.buttons, 0);
    }
}

TEST_F(SdlPadsTest, TwoPadsTakeTwoSlotsAndEachLeavesItsOwn) {
    SDL_Joystick* first  = Attach();
    SDL_Joystick* second = Attach();
    SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_BACK, 1);
    Pump();
    PlatPadState state;
    ASSERT_EQ(PlatGetPadState(0, &state), 1);
    EXPECT_EQ(state.buttons, 0);
    ASSERT_EQ(PlatGetPadState(1, &state), 1);
    EXPECT_EQ(state.buttons, PAD_BACK);
    Detach(first);
    EXPECT_EQ(PlatGetPadState(0, &state), 0);
    ASSERT_EQ(PlatGetPadState(1, &state), 1);
    EXPECT_EQ(state.buttons, PAD_BACK);
    EXPECT_EQ(PlatGetPadState(kPadSlots, &state), 0);
    Detach(second);
}
