// pads.cpp — game pads through the browser's Gamepad API, read as XInput reads them.
// The pads are sampled at every read, not from the connection events: Chromium may send
// no gamepadconnected after a reload, while getGamepads() has the pad all along. Slot N
// is the browser's pad N, which stays with its pad while it is connected. Only pads the
// browser lays out in its "standard" mapping are known here; a browser shows a pad only
// after one of its buttons has been pressed.
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/platform.h"

namespace {

// The standard mapping's buttons, in its order, as XInput's bits; 6 and 7 are the
// triggers, 16 the Home button, which is the system's.
constexpr uint16_t kStandardButtons[] = {PAD_A,          PAD_B,         PAD_X,             PAD_Y,
                                         PAD_LEFT_SHOULDER, PAD_RIGHT_SHOULDER, 0,         0,
                                         PAD_BACK,       PAD_START,     PAD_LEFT_THUMB,    PAD_RIGHT_THUMB,
                                         PAD_DPAD_UP,    PAD_DPAD_DOWN, PAD_DPAD_LEFT,     PAD_DPAD_RIGHT};

int16_t Axis(double value, bool upward) {
    const double scaled = std::clamp(upward ? -value : value, -1.0, 1.0) * 32767.0;
    return static_cast<int16_t>(std::lround(scaled));
}

uint8_t Trigger(double value) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0)); }

}  // namespace

int PlatGetPadState(uint32_t slot, PlatPadState* state) {
    *state = PlatPadState{};
    if (slot >= kPadSlots || emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return 0;
    if (static_cast<int>(slot) >= emscripten_get_num_gamepads()) return 0;
    EmscriptenGamepadEvent pad;
    if (emscripten_get_gamepad_status(static_cast<int>(slot), &pad) != EMSCRIPTEN_RESULT_SUCCESS || !pad.connected ||
        std::strcmp(pad.mapping, "standard") != 0)
        return 0;
    const int buttons = std::min<int>(pad.numButtons, static_cast<int>(std::size(kStandardButtons)));
    for (int i = 0; i < buttons; ++i)
        if (pad.digitalButton[i]) state->buttons |= kStandardButtons[i];
    if (pad.numButtons > 7) {
        state->leftTrigger  = Trigger(pad.analogButton[6]);
        state->rightTrigger = Trigger(pad.analogButton[7]);
    }
    if (pad.numAxes >= 4) {
        state->thumbLX = Axis(pad.axis[0], false);
        state->thumbLY = Axis(pad.axis[1], true);
        state->thumbRX = Axis(pad.axis[2], false);
        state->thumbRY = Axis(pad.axis[3], true);
    }
    return 1;
}
