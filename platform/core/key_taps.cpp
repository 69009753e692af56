// key_taps.cpp — the rules of key_taps.h.
#include "platform/core/key_taps.h"

namespace {

bool IsKeyDown(uint32_t message) { return message == WM_KEYDOWN || message == WM_SYSKEYDOWN; }
bool IsKeyUp(uint32_t message) { return message == WM_KEYUP || message == WM_SYSKEYUP; }

}  // namespace

bool KeyTaps::MustWait(const PlatMessage& message) const {
    // A release waits only if its key's press went out since the queue was last found empty; key
    // codes of 256 or more never wait and are never recorded.
    return IsKeyUp(message.message) && message.wParam < pressedSinceIdle_.size() &&
           pressedSinceIdle_.test(message.wParam);
}

void KeyTaps::Delivered(const PlatMessage& message) {
    if (IsKeyDown(message.message) && message.wParam < pressedSinceIdle_.size()) pressedSinceIdle_.set(message.wParam);
}

bool RepeatsAHeldKey(const PlatMessage& message) {
    // Bit 30 set, as in lParam 0x40000001, marks a repeat.
    return IsKeyDown(message.message) && (static_cast<uint32_t>(message.lParam) & (1u << 30)) != 0;
}
