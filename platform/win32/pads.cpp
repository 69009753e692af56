// pads.cpp — game pads through XInput, loaded at run time: the program imports no
// XInput DLL, since which one a Windows has differs (xinput1_4 from Windows 8 on,
// xinput9_1_0 on every Windows since Vista, xinput1_3 only with the DirectX
// redistributable), and a missing import would stop the program before it starts.
// Asking an empty slot is slow on real Windows (the driver enumerates devices), so an
// empty slot is asked again about once a second, not every frame.
#include "platform/platform.h"

#undef WINGDIAPI
#undef APIENTRY
#undef CALLBACK
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <initializer_list>

namespace {

// XInput's own records, declared here so that no XInput header or import library is needed.
struct XInputGamepad {
    WORD  wButtons;
    BYTE  bLeftTrigger;
    BYTE  bRightTrigger;
    SHORT sThumbLX, sThumbLY, sThumbRX, sThumbRY;
};
struct XInputState {
    DWORD         dwPacketNumber;
    XInputGamepad Gamepad;
};
using GetStateFn = DWORD(WINAPI*)(DWORD, XInputState*);

constexpr DWORD kEmptySlotRetryMs = 1000;

struct XInput {
    bool       looked  = false;
    GetStateFn getState = nullptr;
    bool       empty[kPadSlots]     = {};
    DWORD      askedAtMs[kPadSlots] = {};
};

XInput g_xinput;

GetStateFn LoadGetState() {
    for (const char* library : {"xinput1_4.dll", "xinput9_1_0.dll", "xinput1_3.dll"})
        if (HMODULE module = LoadLibraryA(library))
            if (FARPROC found = GetProcAddress(module, "XInputGetState"))
                return reinterpret_cast<GetStateFn>(reinterpret_cast<void*>(found));
    return nullptr;
}

}  // namespace

int PlatGetPadState(uint32_t slot, PlatPadState* state) {
    *state = PlatPadState{};
    if (slot >= kPadSlots) return 0;
    if (!g_xinput.looked) {
        g_xinput.getState = LoadGetState();
        g_xinput.looked   = true;
    }
    if (!g_xinput.getState) return 0;
    const DWORD now = GetTickCount();
    if (g_xinput.empty[slot] && now - g_xinput.askedAtMs[slot] < kEmptySlotRetryMs) return 0;
    XInputState read{};
    g_xinput.askedAtMs[slot] = now;
    g_xinput.empty[slot]     = g_xinput.getState(slot, &read) != ERROR_SUCCESS;
    if (g_xinput.empty[slot]) return 0;
    *state = {read.Gamepad.wButtons,  read.Gamepad.bLeftTrigger, read.Gamepad.bRightTrigger, read.Gamepad.sThumbLX,
              read.Gamepad.sThumbLY,  read.Gamepad.sThumbRX,     read.Gamepad.sThumbRY};
    return 1;
}
