// window_services.h — the Win32 window services that systems without them emulate
// alike: the program's one window class, the thread's message queue with the windows'
// timers, the default window procedure, and the packing of the window messages'
// parameters. The backends over SDL and the browser keep their windows; this keeps
// what the program asks of Win32 around them.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/core/key_messages.h"
#include "platform/platform.h"

// The program registers one class; windows are made of it, and it is unregistered only
// once its windows are gone.
class WindowClassSlot {
public:
    bool       Register(const WindowClass* windowClass);
    bool       Unregister(const char* className, bool windowsLeft);
    bool       Holds(const char* className) const;
    WindowProc Procedure() const { return procedure_; }

private:
    bool        registered_ = false;
    std::string name_;
    WindowProc  procedure_ = nullptr;
};

// The thread's queue. Times are the backend's clock, in milliseconds.
class MessageQueue {
public:
    void Post(const PlatMessage& message) { queue_.push_back(message); }
    void Post(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam) {
        Post({window, message, wParam, lParam});
    }
    void PostQuit(int32_t exitCode) { Post(nullptr, WM_QUIT, static_cast<uint32_t>(exitCode), 0); }

    // Starts the window's timer, or restarts it with the new period: WM_TIMER falls
    // due a period from now, and every period after.
    void SetTimer(WindowHandle window, uintptr_t timerId, uint32_t periodMs, double nowMs);

    // A destroyed window's messages and timers go with it.
    void Forget(WindowHandle window);

    // The next message to hand out, after queueing the timers due by now. Ticks that
    // fell due while the program was busy become one message, not a backlog. Key
    // messages pass the KeyGate.
    bool Take(PlatMessage* message, double nowMs);

private:
    struct Timer {
        WindowHandle window;
        uintptr_t    id;
        double       periodMs;
        double       dueMs;
    };
    std::deque<PlatMessage> queue_;
    std::vector<Timer>      timers_;
    KeyGate                 keys_;
};

// DefWindowProc for what the program passes on: Alt+F4 becomes the system menu's
// Close, and Close becomes WM_CLOSE, each sent to the window's procedure.
int32_t DefaultWindowProc(WindowHandle window, WindowProc procedure, uint32_t message, uint32_t wParam,
                          int32_t lParam);

// QueryPerformanceCounter's and QueryPerformanceFrequency's answer over the system's
// own clock: the value where the caller points, or 0 for nowhere.
int AnswerClock(int64_t* out, int64_t value);

// WM_SIZE's lParam: the client width and height, a word each.
int32_t PackedSize(int width, int height);
// WM_ACTIVATE's wParam: the state, and the minimised flag in the high word.
uint32_t ActivationState(bool active, bool minimised);
