// key_messages.cpp — the rules of key_messages.h.
#include "platform/core/key_messages.h"

bool IsKeyDownMessage(uint32_t message) { return message == WM_KEYDOWN || message == WM_SYSKEYDOWN; }
bool IsKeyUpMessage(uint32_t message) { return message == WM_KEYUP || message == WM_SYSKEYUP; }
bool AltWasHeld(int32_t lParam) { return (static_cast<uint32_t>(lParam) & kKeyAltDown) != 0; }

PlatMessage HeldKeys::MessageFor(WindowHandle window, const KeyEvent& event) {
    // Read before held_ changes, so it gives the state before this event.
    const bool wasDown = IsHeld(event.virtualKey) || event.systemRepeat;
    if (event.virtualKey < held_.size()) held_.set(event.virtualKey, event.down);
    uint32_t message;
    if (event.down) {
        message = event.system ? WM_SYSKEYDOWN : WM_KEYDOWN;
    } else {
        message = event.system ? WM_SYSKEYUP : WM_KEYUP;
    }
    // The repeat count 1 fills the low word and the scan code sits at bit 16: scan code 30 gives
    // 0x001E0001.
    uint32_t info = 1u | (static_cast<uint32_t>(event.scanCode) << 16);
    if (event.altHeld) info |= kKeyAltDown;
    // A release always sets the previous-state bit.
    if (!event.down || wasDown) info |= kKeyWasDown;
    if (!event.down) info |= kKeyIsReleased;
    return {window, message, event.virtualKey, static_cast<int32_t>(info)};
}

KeyGate::Verdict KeyGate::Pass(const PlatMessage& message) {
    const bool known = message.wParam < pressedSinceIdle_.size();
    // The press set is cleared here, so on the next poll this release passes and goes out.
    if (IsKeyUpMessage(message.message) && known && pressedSinceIdle_.test(message.wParam)) {
        QueueFoundEmpty();
        return Verdict::HoldBack;
    }
    if (!IsKeyDownMessage(message.message)) return Verdict::Deliver;
    // Repeats are dropped before being recorded, so only a first press enters the set.
    if (static_cast<uint32_t>(message.lParam) & kKeyWasDown) return Verdict::Drop;
    if (known) pressedSinceIdle_.set(message.wParam);
    return Verdict::Deliver;
}
