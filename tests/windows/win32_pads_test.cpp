// win32_pads_test.cpp — the Win32 layer's pads under Wine, over the scripted xinput1_4.dll
// beside this program: a pad's state comes through as XInput gives it, an empty slot
// is asked about once a second however often the program reads it, and a pad that
// comes into an empty slot is heard within that second.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

// The seam's message numbers first: windows.h would define them as macros.
#include "platform/platform.h"

#undef WINGDIAPI
#undef APIENTRY
#undef CALLBACK
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

using ScriptedCallsFn = LONG (*)(DWORD);

LONG CallsFor(DWORD slot) {
    HMODULE scripted = GetModuleHandleA("xinput1_4.dll");
    if (!scripted) return -1;
    const auto calls = reinterpret_cast<ScriptedCallsFn>(reinterpret_cast<void*>(GetProcAddress(scripted, "ScriptedCalls")));
    return calls ? calls(slot) : -1;
}

void Script(const char* lines) { std::ofstream(std::getenv("ISLAND_PAD_SCRIPT")) << lines; }

}  // namespace

TEST(Win32PadsTest, APadComesThroughAsXInputGivesItAndEmptySlotsAreAskedOnceASecond) {
    Script("0 4113 0 255 -32768 32767 12 -12\n");
    PlatPadState state;
    ASSERT_EQ(PlatGetPadState(0, &state), 1);
    ASSERT_GE(CallsFor(0), 1) << "the program loaded another xinput1_4.dll than the scripted one";
    EXPECT_EQ(state.buttons, PAD_A | PAD_START | PAD_DPAD_UP);
    EXPECT_EQ(state.rightTrigger, 255);
    EXPECT_EQ(state.thumbLX, -32768);
    EXPECT_EQ(state.thumbLY, 32767);
    EXPECT_EQ(state.thumbRY, -12);

    for (int frame = 0; frame < 200; ++frame) EXPECT_EQ(PlatGetPadState(1, &state), 0);
    EXPECT_EQ(CallsFor(1), 1) << "an empty slot asked again within the second";
    EXPECT_EQ(PlatGetPadState(kPadSlots, &state), 0);

    Script("0 0 0 0 0 0 0 0\n1 32 0 0 0 0 0 0\n");
    const DWORD start = GetTickCount();
    while (PlatGetPadState(1, &state) == 0 && GetTickCount() - start < 5000) Sleep(10);
    EXPECT_EQ(state.buttons, PAD_BACK);
    EXPECT_LE(CallsFor(1), 3);
}
