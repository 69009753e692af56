// render_spy.cpp — the render layer as the shell's tests have it: a stand-in linked in
// its place that records each call, can make InitScene fail, and holds the state the
// shell writes for the renderer.
#include "tests/app/render_spy.h"

#include <cstring>

#include "app/pad_flight.h"
#include "app/scene_window.h"
#include "app/window_proc.h"

uint8_t             g_keys[256];
float               g_padKeys[256];
int32_t             g_fireFrame     = 0;
DeviceContextHandle g_deviceContext = nullptr;

int InitScene() {
    ++Spy().initCalls;
    return Spy().failInit ? 0 : 1;
}

void ResizeViewport(int32_t width, int32_t height) { Spy().viewports.emplace_back(width, height); }

int RenderFrame() {
    ++Spy().frames;
    return 1;
}

RenderSpy& Spy() {
    static RenderSpy spy;
    return spy;
}

void ResetShell() {
    fake::ResetFake();
    Spy() = RenderSpy{};
    std::memset(g_keys, 0, sizeof g_keys);
    PollPads(true);   // with every slot empty: no pad holds anything, nor did
    g_active        = 1;
    g_focused       = 1;
    g_fireFrame     = 0;
    g_fullscreen    = 0;
    g_instance      = nullptr;
    g_window        = nullptr;
    g_deviceContext = nullptr;
    g_glContext     = nullptr;
}

std::vector<fake::MessageBoxCall> BoxesCaptioned(const std::string& caption) {
    std::vector<fake::MessageBoxCall> found;
    for (const auto& box : fake::Fake().boxes)
        if (box.caption == caption) found.push_back(box);
    return found;
}

int CountCalls(const std::string& prefix) {
    int count = 0;
    for (const auto& call : fake::Fake().calls)
        if (call.compare(0, prefix.size(), prefix) == 0) ++count;
    return count;
}
