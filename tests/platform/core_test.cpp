// core_test.cpp — the emulated window services: the queue's timers and key rules, the
// key messages' lParam, the class slot and the default window procedure.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/window_services.h"

namespace {

// A fixed non-null value that serves as the window's identity for the queue, the key translator
// and the window procedures below.
PlatWindowRec* const kWindow = reinterpret_cast<PlatWindowRec*>(0x10);

// Calls Take until it reports nothing due at nowMs, so the result is everything the queue would
// hand over at that moment, in the order Take yields it.
std::vector<PlatMessage> Drain(MessageQueue& queue, double nowMs) {
    std::vector<PlatMessage> out;
    PlatMessage              m;
    while (queue.Take(&m, nowMs)) out.push_back(m);
    return out;
}

TEST(MessageQueueTest, TimersComeDueOnceHoweverLongTheProgramWasBusyAndGoWithTheirWindow) {
    MessageQueue queue;
    // Timer id 1 with a period of 100, set at time 0, so its first tick falls due at 100 and not
    // at 99.
    queue.SetTimer(kWindow, 1, 100, 0);
    EXPECT_TRUE(Drain(queue, 99).empty());
    ASSERT_EQ(Drain(queue, 100).size(), 1u);
    // By 1000 nine more periods have passed, yet they collapse into one tick and the next comes
    // due at 1100.
    const std::vector<PlatMessage> late = Drain(queue, 1000);
    ASSERT_EQ(late.size(), 1u) << "nine periods missed are one tick";
    EXPECT_EQ(late[0].message, WM_TIMER);
    EXPECT_EQ(late[0].wParam, 1u);
    EXPECT_TRUE(Drain(queue, 1099).empty()) << "the next is due a whole period on";

    queue.Post(kWindow, WM_SIZE, 0, PackedSize(640, 480));
    queue.PostQuit(3);
    // Forget drops both the WM_SIZE posted for the window and its timer, which would be due again
    // by 5000; only the quit message, with exit code 3 in wParam, is left.
    queue.Forget(kWindow);
    const std::vector<PlatMessage> left = Drain(queue, 5000);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].message, WM_QUIT);
    EXPECT_EQ(left[0].wParam, 3u);
}

TEST(MessageQueueTest, ATapWithinOneDrainIsSeenByAnIdlePassAndAHeldKeyIsOnePress) {
    MessageQueue queue;
    HeldKeys     keys;
    // Three presses and a release of Q with scan code 0x10, all queued before any Take, as a quick
    // tap arrives.
    for (bool down : {true, true, true, false})
        queue.Post(keys.MessageFor(kWindow, {'Q', down, false, false, false, 0x10}));
    PlatMessage m;
    ASSERT_TRUE(queue.Take(&m, 0));
    EXPECT_EQ(m.message, WM_KEYDOWN);
    // Repeat count 1 in the low 16 bits and scan code 0x10 in bits 16 to 23, the key-message
    // lParam layout.
    EXPECT_EQ(static_cast<uint32_t>(m.lParam), 0x00100001u);
    EXPECT_FALSE(queue.Take(&m, 0)) << "the release waits for one empty poll; the repeats are dropped";
    ASSERT_TRUE(queue.Take(&m, 0));
    EXPECT_EQ(m.message, WM_KEYUP);
    EXPECT_EQ(static_cast<uint32_t>(m.lParam), 0x00100001u | kKeyWasDown | kKeyIsReleased);
}

TEST(WindowServicesTest, AltF4ClosesThroughTheSystemMenuAndTheClassOutlivesNoWindow) {
    // Static because the window procedures are capture-less lambdas, which can reach only static
    // or global state.
    static std::vector<uint32_t> seen;
    WindowProc                   proc = [](WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam) {
        seen.push_back(message);
        return DefaultWindowProc(window, [](WindowHandle, uint32_t m, uint32_t, int32_t) {
            seen.push_back(m);
            return 0;
        }, message, wParam, lParam);
    };
    HeldKeys keys;
    // Alt goes down first so that HeldKeys turns the F4 that follows into WM_SYSKEYDOWN.
    keys.MessageFor(kWindow, {VK_MENU, true, false, true, true, 0x38});
    const PlatMessage f4 = keys.MessageFor(kWindow, {VK_F4, true, false, true, true, 0x3E});
    ASSERT_EQ(f4.message, WM_SYSKEYDOWN);
    proc(kWindow, f4.message, f4.wParam, f4.lParam);
    EXPECT_EQ(seen, (std::vector<uint32_t>{WM_SYSKEYDOWN, WM_SYSCOMMAND}));
    // SC_CLOSE makes DefaultWindowProc send WM_CLOSE to proc, which records it last.
    EXPECT_EQ(DefaultWindowProc(kWindow, proc, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
    EXPECT_EQ(seen.back(), WM_CLOSE);
    // An lParam of 0 carries no Alt bit, so this F4 sends nothing and WM_CLOSE stays last.
    EXPECT_EQ(DefaultWindowProc(kWindow, proc, WM_SYSKEYDOWN, VK_F4, 0), 0);
    EXPECT_EQ(seen.back(), WM_CLOSE) << "F4 without Alt does nothing";

    WindowClassSlot   slot;
    const WindowClass wc{0, proc, 0, 0, nullptr, nullptr, nullptr, nullptr, "OpenGL"};
    // The slot takes one registration of a class: registering the same class again fails, and
    // another name is not found.
    ASSERT_TRUE(slot.Register(&wc));
    EXPECT_FALSE(slot.Register(&wc));
    EXPECT_FALSE(slot.Holds("Other"));
    EXPECT_FALSE(slot.Unregister("OpenGL", true));
    EXPECT_TRUE(slot.Unregister("OpenGL", false));
    EXPECT_FALSE(slot.Holds("OpenGL"));
}

}  // namespace
