// window_proc_test.cpp — SceneWindowProc's table: keys, system keys, activation,
// sizes, close, the refused system commands and the animation step.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "app/window_proc.h"
#include "tests/app/render_spy.h"

using fake::Fake;

namespace {

// Sends the message to SceneWindowProc with no window handle. wParam and lParam default to 0.
int32_t Send(uint32_t message, uint32_t wParam = 0, int32_t lParam = 0) {
    return SceneWindowProc(nullptr, message, wParam, lParam);
}

// Passing 256 means no key is expected down, because the index never reaches 256.
bool AllKeysUpExcept(uint32_t down) {
    for (uint32_t i = 0; i < 256; ++i)
        if (g_keys[i] != (i == down ? 1 : 0)) return false;
    return true;
}

}  // namespace

TEST_F(ShellTest, KeysAreDownFromKeyDownUntilKeyUpRepeatsIncluded) {
    EXPECT_TRUE(AllKeysUpExcept(256));
    EXPECT_EQ(Send(WM_KEYDOWN, 'Q'), 0);
    // A repeated key-down leaves the key down and does not toggle it.
    EXPECT_EQ(Send(WM_KEYDOWN, 'Q'), 0);
    EXPECT_TRUE(AllKeysUpExcept('Q'));
    EXPECT_EQ(Send(WM_KEYUP, 'A'), 0);
    EXPECT_TRUE(AllKeysUpExcept('Q')) << "another key's release changes nothing";
    EXPECT_EQ(Send(WM_KEYUP, 'Q'), 0);
    EXPECT_TRUE(AllKeysUpExcept(256));
    // 255 is the last index in the table, so it is still recorded.
    Send(WM_KEYDOWN, 255);
    EXPECT_TRUE(AllKeysUpExcept(255));
    // Key messages are handled here and never passed to DefWindowProc.
    EXPECT_EQ(fake::FindCall("DefWindowProc"), -1);
}

TEST_F(ShellTest, KeyCodesOutsideTheTableAreIgnored) {
    const std::array<uint8_t, 256> before = [] {
        std::array<uint8_t, 256> keys{};
        std::copy(std::begin(g_keys), std::end(g_keys), keys.begin());
        return keys;
    }();
    // Each of these codes is 256 or more, so it falls outside the 256-entry table, and the table
    // must stay as it was.
    for (uint32_t code : {256u, 0x1FFu, 0xFFFFFFFFu}) {
        EXPECT_EQ(Send(WM_KEYDOWN, code), 0);
        EXPECT_EQ(Send(WM_KEYUP, code), 0);
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), std::begin(g_keys)));
}

TEST_F(ShellTest, SystemKeysAndCharactersGoToDefaultProcessing) {
    for (uint32_t message : {WM_SYSKEYDOWN, WM_SYSKEYUP, WM_CHAR}) {
        Fake().calls.clear();
        Send(message, message == WM_CHAR ? uint32_t{'q'} : uint32_t{VK_F10});
        EXPECT_EQ(Fake().calls.size(), 1u);
        // The expected log entry is the message in upper-case hex, and it must be the first call
        // logged.
        EXPECT_EQ(fake::FindCall("DefWindowProc 0x" + [&] {
                      char buf[8];
                      std::snprintf(buf, sizeof buf, "%X", message);
                      return std::string(buf);
                  }()),
                  0);
    }
    // A system key-down for Q must not mark Q as held.
    Send(WM_SYSKEYDOWN, 'Q');
    EXPECT_TRUE(AllKeysUpExcept(256));
}

TEST_F(ShellTest, ActivityFollowsTheMinimisedWordOnly) {
    Send(WM_ACTIVATE, WA_INACTIVE);
    EXPECT_EQ(g_active, 1) << "deactivated but not minimised keeps drawing";
    // The high word of wParam is the minimised flag. Only that flag decides activity, so
    // activating while minimised keeps drawing stopped.
    Send(WM_ACTIVATE, (1u << 16) | WA_INACTIVE);
    EXPECT_EQ(g_active, 0);
    Send(WM_ACTIVATE, (1u << 16) | WA_ACTIVE);
    EXPECT_EQ(g_active, 0);
    EXPECT_EQ(Send(WM_ACTIVATE, WA_ACTIVE), 0);
    EXPECT_EQ(g_active, 1);
}

TEST_F(ShellTest, SizeMessagesReachTheViewportAsUnsignedWords) {
    // The low word of lParam is the width and the high word is the height. 1024 gives a height of
    // 0, and -1 gives 0xFFFF in both words, read as 65535.
    Send(WM_SIZE, 0, 800 | (600 << 16));
    Send(WM_SIZE, 0, 1024);
    Send(WM_SIZE, 0, -1);
    EXPECT_EQ(Spy().viewports, (std::vector<std::pair<int, int>>{{800, 600}, {1024, 0}, {65535, 65535}}));
}

TEST_F(ShellTest, CloseOnlyPostsTheQuitMessage) {
    EXPECT_EQ(Send(WM_CLOSE), 0);
    EXPECT_EQ(Fake().calls, std::vector<std::string>{"PostQuitMessage 0"});
    ASSERT_EQ(Fake().queue.size(), 1u);
    EXPECT_EQ(Fake().queue.front().message, WM_QUIT);
    EXPECT_EQ(Fake().queue.front().wParam, 0u);

    Fake().calls.clear();
    // Destruction goes to default processing and is logged as message 0x2 with wParam 0.
    Send(WM_DESTROY);
    EXPECT_EQ(Fake().calls, std::vector<std::string>{"DefWindowProc 0x2 0x0"}) << "destruction does not quit";
}

TEST_F(ShellTest, ScreenSaverAndMonitorPowerAreRefusedOtherCommandsAreNot) {
    EXPECT_EQ(Send(WM_SYSCOMMAND, SC_SCREENSAVE), 0);
    EXPECT_EQ(Send(WM_SYSCOMMAND, SC_MONITORPOWER), 0);
    EXPECT_TRUE(Fake().calls.empty());
    // Only the exact command values are refused. SC_MONITORPOWER with 2 added is logged as 0xF172
    // and goes to DefWindowProc.
    Send(WM_SYSCOMMAND, SC_MONITORPOWER | 2);
    Send(WM_SYSCOMMAND, SC_CLOSE);
    EXPECT_EQ(Fake().calls,
              (std::vector<std::string>{"DefWindowProc 0x112 0xF172", "DefWindowProc 0x112 0xF060"}));
}

TEST_F(ShellTest, CreationStartsTheTimerAndTicksStepTheFireFromOneToSix) {
    EXPECT_EQ(Send(WM_CREATE), 0);
    EXPECT_EQ(Fake().calls, std::vector<std::string>{"SetTimer 1 100"});
    // Creation itself takes a step, so the first recorded value is already 1, after ResetShell's
    // 0.
    std::vector<int> steps{g_fireFrame};
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(Send(WM_TIMER, i % 3), 0) << "the timer id is not looked at";
        steps.push_back(g_fireFrame);
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 1, 2}));

    // A second window's creation takes one extra step.
    Send(WM_CREATE);
    // 13 ticks after creation end at 2, and the extra creation step makes it 3.
    EXPECT_EQ(g_fireFrame, 3);
}
