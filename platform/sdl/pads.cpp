// pads.cpp — game pads through SDL's GameController API, read as XInput reads them.
// SDL numbers a device two ways: by its index among the devices attached now (what
// SDL_CONTROLLERDEVICEADDED carries, and what opening takes) and by an instance id that
// stays with one connection (what SDL_CONTROLLERDEVICEREMOVED carries). A slot keeps
// the instance id, so a pad pulled out frees its own slot whatever the indices did.
// SDL's mapping database and SDL_GAMECONTROLLERCONFIG (Steam sets it) are SDL's own;
// a mapping SDL refuses leaves that pad out, never the program.
#include <SDL.h>

#include <algorithm>

#include "platform/sdl/layer.h"

namespace sdl {

namespace {

struct PadSlot {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID      instance   = -1;
};

PadSlot g_pads[kPadSlots];
bool    g_padsReady = false;

PadSlot* SlotOf(SDL_JoystickID instance) {
    for (PadSlot& slot : g_pads)
        if (slot.controller && slot.instance == instance) return &slot;
    return nullptr;
}

void OpenPad(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    if (SlotOf(SDL_JoystickGetDeviceInstanceID(deviceIndex))) return;   // added before it was announced
    PadSlot* free = std::find_if(std::begin(g_pads), std::end(g_pads), [](const PadSlot& s) { return !s.controller; });
    if (free == std::end(g_pads)) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) return;
    free->controller = controller;
    free->instance   = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
}

void ClosePad(SDL_JoystickID instance) {
    if (PadSlot* slot = SlotOf(instance)) {
        SDL_GameControllerClose(slot->controller);
        *slot = PadSlot{};
    }
}

// SDL's sticks are down-positive, XInput's up-positive; -32768 turned over is 32767.
int16_t Upward(Sint16 value) { return static_cast<int16_t>(value == -32768 ? 32767 : -value); }

uint8_t TriggerByte(Sint16 value) { return static_cast<uint8_t>(std::clamp<int>(value, 0, 32767) * 255 / 32767); }

}  // namespace

void StartPads() {
    // The pads' state follows them while another window has the focus: the app ignores
    // them then, and finds them as they are, not as they were, when the focus comes back.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // The controllers announce themselves as added events, those plugged in already too.
    g_padsReady = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void TakePadEvent(const SDL_ControllerDeviceEvent& event) {
    if (!g_padsReady) return;
    if (event.type == SDL_CONTROLLERDEVICEADDED) OpenPad(event.which);
    if (event.type == SDL_CONTROLLERDEVICEREMOVED) ClosePad(event.which);
}

}  // namespace sdl

int PlatGetPadState(uint32_t slot, PlatPadState* state) {
    *state = PlatPadState{};
    if (slot >= kPadSlots || !sdl::g_pads[slot].controller) return 0;
    SDL_GameController* pad    = sdl::g_pads[slot].controller;
    const auto          button = [pad](SDL_GameControllerButton b, uint16_t bit) {
        return SDL_GameControllerGetButton(pad, b) ? bit : uint16_t{0};
    };
    state->buttons = button(SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_DPAD_UP) |
                     button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_DPAD_DOWN) |
                     button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_DPAD_LEFT) |
                     button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_DPAD_RIGHT) |
                     button(SDL_CONTROLLER_BUTTON_START, PAD_START) | button(SDL_CONTROLLER_BUTTON_BACK, PAD_BACK) |
                     button(SDL_CONTROLLER_BUTTON_LEFTSTICK, PAD_LEFT_THUMB) |
                     button(SDL_CONTROLLER_BUTTON_RIGHTSTICK, PAD_RIGHT_THUMB) |
                     button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PAD_LEFT_SHOULDER) |
                     button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_RIGHT_SHOULDER) |
                     button(SDL_CONTROLLER_BUTTON_A, PAD_A) | button(SDL_CONTROLLER_BUTTON_B, PAD_B) |
                     button(SDL_CONTROLLER_BUTTON_X, PAD_X) | button(SDL_CONTROLLER_BUTTON_Y, PAD_Y);
    state->leftTrigger  = sdl::TriggerByte(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    state->rightTrigger = sdl::TriggerByte(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    state->thumbLX      = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    state->thumbLY      = sdl::Upward(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
    state->thumbRX      = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
    state->thumbRY      = sdl::Upward(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY));
    return 1;
}
