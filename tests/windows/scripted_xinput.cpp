// scripted_xinput.cpp — an xinput1_4.dll of the tests' own, placed beside a program and
// chosen over Wine's with WINEDLLOVERRIDES=xinput1_4=n. No emulator can lend a pad, so
// its XInputGetState reports what a script file says (ISLAND_PAD_SCRIPT, read whole at
// every call), one line per connected slot:
//
//   SLOT BUTTONS LEFT_TRIGGER RIGHT_TRIGGER LX LY RX RY
//
// A slot without a line is empty. Each time slot 0's answer changes, it is written to
// the script's name plus ".seen", so that a case knows the program has read it; and
// ScriptedCalls(slot) counts the calls for each slot.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

LONG        g_calls[4];
std::string g_lastSeen;

}  // namespace

extern "C" __declspec(dllexport) LONG ScriptedCalls(DWORD slot) { return slot < 4 ? g_calls[slot] : 0; }

extern "C" __declspec(dllexport) DWORD WINAPI XInputGetState(DWORD slot, BYTE* state) {
    if (slot < 4) InterlockedIncrement(&g_calls[slot]);
    const char* path = std::getenv("ISLAND_PAD_SCRIPT");
    std::ifstream script(path ? path : "");
    std::string   line, found;
    while (std::getline(script, line)) {
        std::istringstream words(line);
        DWORD              which = 0;
        if (words >> which && which == slot) found = line;
    }
    if (slot == 0 && found != g_lastSeen && path) {
        g_lastSeen = found;
        std::ofstream(std::string(path) + ".seen", std::ios::binary) << found << "\n";
    }
    if (found.empty()) return ERROR_DEVICE_NOT_CONNECTED;
    std::istringstream words(found);
    unsigned which, buttons, left, right;
    int      lx, ly, rx, ry;
    if (!(words >> which >> buttons >> left >> right >> lx >> ly >> rx >> ry)) return ERROR_DEVICE_NOT_CONNECTED;
    // XINPUT_STATE: the packet number, then XINPUT_GAMEPAD.
    const WORD   bits      = static_cast<WORD>(buttons);
    const SHORT  sticks[4] = {static_cast<SHORT>(lx), static_cast<SHORT>(ly), static_cast<SHORT>(rx),
                              static_cast<SHORT>(ry)};
    static DWORD packet    = 0;
    const DWORD  number    = ++packet;
    std::memcpy(state, &number, 4);
    std::memcpy(state + 4, &bits, 2);
    state[6] = static_cast<BYTE>(left);
    state[7] = static_cast<BYTE>(right);
    std::memcpy(state + 8, sticks, 8);
    return ERROR_SUCCESS;
}
