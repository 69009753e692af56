// key_messages.h — key presses as the program's key messages: the lParam bits a
// key message carries, packed and read here only, the held keys that set its
// previous-state bit, and the rule that every press is seen however short. Shared by
// every backend; the Win32 one takes only the rule, as the system packs its messages.
#pragma once

#include <bitset>
#include <cstdint>

#include "platform/platform.h"

// lParam of WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN and WM_SYSKEYUP.
constexpr uint32_t kKeyAltDown    = 1u << 29;   // the context code: Alt is held
constexpr uint32_t kKeyWasDown    = 1u << 30;   // the previous state: a repeat, or a release
constexpr uint32_t kKeyIsReleased = 1u << 31;   // the transition state

bool IsKeyDownMessage(uint32_t message);
bool IsKeyUpMessage(uint32_t message);
bool AltWasHeld(int32_t lParam);

// One press or release from the system, by virtual-key code. `system` says the key
// goes to the system (Alt held without Ctrl, Alt itself, F10): WM_SYSKEY* then.
struct KeyEvent {
    uint32_t virtualKey;
    bool     down;
    bool     systemRepeat;   // the system marks it as auto-repeat
    bool     altHeld;
    bool     system;
    uint8_t  scanCode;
};

// Which keys are down, across windows: a system that forgets them with a destroyed
// window would otherwise make a held key's repeats look like fresh presses.
class HeldKeys {
public:
    // The key message for the event, with repeat count 1, the scan code, the Alt state,
    // the previous state and the transition packed in lParam.
    PlatMessage MessageFor(WindowHandle window, const KeyEvent& event);
    bool        IsHeld(uint32_t virtualKey) const { return virtualKey < held_.size() && held_.test(virtualKey); }
    void        Forget(uint32_t virtualKey) {
        if (virtualKey < held_.size()) held_.reset(virtualKey);
    }

private:
    std::bitset<256> held_;
};

// The gate every backend passes its key messages through before it hands them out.
//
// The program reads its key table only in an idle pass, when the queue is empty. A
// press and its release that reach the queue within one drain (a quick tap on a slow
// machine, or keys sent by a tool) would set and clear the key before anything
// looked, and the tap would be lost. So a release whose press went out since the last
// empty poll is held back: the poll reports an empty queue once, and the release goes
// out on the next. And a key-down whose key was already down is dropped: the key table
// has the key set already, so the message would change nothing but F1's toggle, which
// it would repeat while the key is held (each a mode change on a real display).
class KeyGate {
public:
    enum class Verdict { Deliver, Drop, HoldBack };
    // Deliver: hand the message out. Drop: take it off the queue and look at the next.
    // HoldBack: leave it first in the queue and report an empty one this time.
    Verdict Pass(const PlatMessage& message);
    // The poll found nothing more to hand out.
    void QueueFoundEmpty() { pressedSinceIdle_.reset(); }

private:
    std::bitset<256> pressedSinceIdle_;
};
