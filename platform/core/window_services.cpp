// window_services.cpp — the rules of window_services.h.
#include "platform/core/window_services.h"

#include <algorithm>

// Refuses a second registration while one is held, and a class missing its name or procedure; the
// name is copied, so the caller's string need not outlive the call.
bool WindowClassSlot::Register(const WindowClass* windowClass) {
    if (registered_ || !windowClass || !windowClass->className || !windowClass->windowProc) return false;
    registered_ = true;
    name_       = windowClass->className;
    procedure_  = windowClass->windowProc;
    return true;
}

// Fails, changing nothing, for a name other than the one held or while windows of the class
// remain.
bool WindowClassSlot::Unregister(const char* className, bool windowsLeft) {
    if (!Holds(className) || windowsLeft) return false;
    registered_ = false;
    name_.clear();
    procedure_ = nullptr;
    return true;
}

bool WindowClassSlot::Holds(const char* className) const { return registered_ && className && name_ == className; }

// A timer is keyed by window and id, so setting the same pair again moves it rather than adding
// one; now 1000 with period 50 gives a first tick at 1050.
void MessageQueue::SetTimer(WindowHandle window, uintptr_t timerId, uint32_t periodMs, double nowMs) {
    const double due = nowMs + periodMs;
    for (Timer& timer : timers_)
        if (timer.window == window && timer.id == timerId) {
            timer.periodMs = periodMs;
            timer.dueMs    = due;
            return;
        }
    timers_.push_back({window, timerId, static_cast<double>(periodMs), due});
}

void MessageQueue::Forget(WindowHandle window) {
    std::erase_if(timers_, [window](const Timer& t) { return t.window == window; });
    std::erase_if(queue_, [window](const PlatMessage& m) { return m.window == window; });
}

bool MessageQueue::Take(PlatMessage* message, double nowMs) {
    // Due ticks are queued behind what is already waiting. Catching up: due 100, period 16, now
    // 150 posts one WM_TIMER; 116 is still past, so the next falls at 166.
    for (Timer& timer : timers_) {
        if (nowMs < timer.dueMs) continue;
        Post(timer.window, WM_TIMER, static_cast<uint32_t>(timer.id), 0);
        timer.dueMs += timer.periodMs;
        if (timer.dueMs <= nowMs) timer.dueMs = nowMs + timer.periodMs;
    }
    while (!queue_.empty()) {
        const PlatMessage next = queue_.front();
        const auto        verdict = keys_.Pass(next);
        // A held-back message stays at the front and the queue is not reported empty, so nothing
        // behind it overtakes it.
        if (verdict == KeyGate::Verdict::HoldBack) return false;
        queue_.pop_front();
        if (verdict == KeyGate::Verdict::Drop) continue;
        *message = next;
        return true;
    }
    // Only a truly empty queue counts as idle for the gate.
    keys_.QueueFoundEmpty();
    return false;
}

int32_t DefaultWindowProc(WindowHandle window, WindowProc procedure, uint32_t message, uint32_t wParam,
                          int32_t lParam) {
    if (message == WM_SYSKEYDOWN && wParam == VK_F4 && AltWasHeld(lParam))
        return procedure(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    if (message == WM_SYSCOMMAND && wParam == SC_CLOSE) return procedure(window, WM_CLOSE, 0, 0);
    return 0;
}

int AnswerClock(int64_t* out, int64_t value) {
    if (!out) return 0;
    *out = value;
    return 1;
}

int32_t PackedSize(int width, int height) {
    // 800x600 gives 0x02580320; each value keeps only its low 16 bits.
    return static_cast<int32_t>((static_cast<uint32_t>(width) & 0xFFFF) | ((static_cast<uint32_t>(height) & 0xFFFF) << 16));
}

uint32_t ActivationState(bool active, bool minimised) {
    return (active ? WA_ACTIVE : WA_INACTIVE) | (minimised ? 1u << 16 : 0u);
}
