// pad_flight.cpp — which pad controls fly, and how:
//
//   left stick, d-pad   the arrow keys (stick up is Up); a stick turns in proportion
//   right trigger, A    Q, more thrust
//   left trigger, B     A, less thrust
//   Start               F1, one rebuild per press
//   Back                Esc
//
// Sticks and triggers press and release at different points, so that a control resting
// near one point does not chatter. Each pad's state is its slot's own: a pad pulled out
// lets go of what it held, and nothing else.
#include "app/pad_flight.h"

#include <algorithm>
#include <cstdint>

#include "platform/platform.h"
#include "render/frame.h"

namespace {

constexpr uint32_t kKeyA = 0x41;
constexpr uint32_t kKeyQ = 0x51;
// Every key a pad may hold; F1 it presses instead.
constexpr uint32_t kHeldKeys[] = {VK_UP, VK_DOWN, VK_RIGHT, VK_LEFT, kKeyQ, kKeyA, VK_ESCAPE};

// A stick counts as pressed past half its deflection and as let go below 0.3, which is
// also its dead zone: from there to full deflection it turns from nothing to a key's step.
constexpr float kStickPress   = 0.5f;
constexpr float kStickRelease = 0.3f;
// Triggers, out of 255.
constexpr uint8_t kTriggerPress   = 30;
constexpr uint8_t kTriggerRelease = 20;

struct Stick {
    bool held = false;

    // The share of a key's step for a deflection from 0 to 1 in this direction.
    float Follow(float deflection) {
        held = deflection >= (held ? kStickRelease : kStickPress);
        return held ? std::min((deflection - kStickRelease) / (1.0f - kStickRelease), 1.0f) : 0.0f;
    }
};

struct Trigger {
    // Generic mappings report a trigger a pad does not have as half pressed; a trigger
    // counts only once it has read as let go since its pad came.
    bool armed = false;
    bool held  = false;

    bool Follow(uint8_t value) {
        if (value < kTriggerRelease) armed = true;
        held = armed && value >= (held ? kTriggerRelease : kTriggerPress);
        return held;
    }
};

struct Slot {
    bool    connected = false;
    bool    start     = false;   // Start was down at the last poll
    Stick   up, down, left, right;
    Trigger leftTrigger, rightTrigger;
};

Slot g_slots[kPadSlots];

float Deflection(int16_t value) { return std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f); }

void Hold(uint32_t key, float amount) { g_padKeys[key] = std::max(g_padKeys[key], amount); }

void FollowPad(Slot* slot, const PlatPadState& pad) {
    const auto button = [&](uint16_t bit) { return (pad.buttons & bit) ? 1.0f : 0.0f; };
    const float x = Deflection(pad.thumbLX), y = Deflection(pad.thumbLY);
    Hold(VK_UP, std::max(button(PAD_DPAD_UP), slot->up.Follow(y)));
    Hold(VK_DOWN, std::max(button(PAD_DPAD_DOWN), slot->down.Follow(-y)));
    Hold(VK_RIGHT, std::max(button(PAD_DPAD_RIGHT), slot->right.Follow(x)));
    Hold(VK_LEFT, std::max(button(PAD_DPAD_LEFT), slot->left.Follow(-x)));
    const bool more = slot->rightTrigger.Follow(pad.rightTrigger);
    const bool less = slot->leftTrigger.Follow(pad.leftTrigger);
    Hold(kKeyQ, std::max(button(PAD_A), more ? 1.0f : 0.0f));
    Hold(kKeyA, std::max(button(PAD_B), less ? 1.0f : 0.0f));
    Hold(VK_ESCAPE, button(PAD_BACK));
    const bool start = pad.buttons & PAD_START;
    if (start && !slot->start) g_keys[VK_F1] = 1;
    slot->start = start;
}

}  // namespace

void PollPads(bool focused) {
    for (const uint32_t key : kHeldKeys) g_padKeys[key] = 0;
    for (uint32_t i = 0; i < kPadSlots; ++i) {
        PlatPadState pad;
        const bool   connected = PlatGetPadState(i, &pad);
        if (!connected || !g_slots[i].connected) g_slots[i] = Slot{};
        g_slots[i].connected = connected;
        if (connected && focused) FollowPad(&g_slots[i], pad);
    }
}
