// backend.cpp — the platform layer in a web browser, over Emscripten's html5.h and
// a few lines of the page's own JavaScript.
//
// The window is the page's canvas (#canvas), its title the page's; there is one at a
// time, as in the program. The queue, the timer and the keys work as on the desktop:
// keys arrive by the DOM's keyCode, which has the program's virtual-key numbers. The
// page being hidden or shown is the window being minimised or restored.
//
// The program polls, and the browser runs nothing while it does, so the layer yields
// to the browser (Asyncify) at each presented frame, until the next animation frame,
// and at an empty poll with no frame presented since the last one.
//
// A display mode cannot be had in a browser. A fullscreen request is one for the canvas
// to fill the screen, scaled, keeping its 640 x 480 pixels; browsers grant it only
// during the user's own key press, so F1's key event asks for it then, and the
// program's mode change waits for the answer. A refusal is a refused mode, and the
// program asks whether to go on windowed. The browser keeps Esc for itself in
// fullscreen: leaving fullscreen that way reaches the program as F1, the user ending
// fullscreen.
//
// Message boxes are the browser's alert and confirm (OK answers Yes); the clock is
// emscripten_get_now in microseconds; the browser has no font to offer.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/core/key_taps.h"
#include "platform/platform.h"
#include "platform/web/gl/web_gl.h"

struct PlatInstanceRec {};
struct PlatIconRec {};
struct PlatCursorRec {};
struct PlatDeviceRec {
    WindowHandle window;
};
struct PlatGLContextRec {};
struct PlatWindowRec {
    WindowProc    proc;
    PlatDeviceRec device;
    bool          shown = false;
};

namespace {

struct Timer {
    uintptr_t id;
    double    periodMs;
    double    dueMs;
};

struct Layer {
    bool                    classRegistered = false;
    std::string             className;
    WindowProc              classProc = nullptr;
    PlatWindowRec*          window    = nullptr;
    std::vector<Timer>      timers;
    std::deque<PlatMessage> queue;
    KeyTaps                 taps;
    bool                    held[256]    = {};
    bool                    presented    = true;   // since the last empty poll
    bool                    hidden       = false;
    bool                    leavingByUs  = false;
    int                     cursorCount  = 0;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE webgl = 0;
    PlatGLContextRec        context;
    bool                    contextMade = false;
} g;

// The page's side: fullscreen of the canvas, its state read back, the dialogs.
EM_JS(void, JsRequestFullscreen, (), {
    var canvas = document.getElementById("canvas");
    Module.islandFullscreen = "pending";
    var request = canvas.requestFullscreen ? canvas.requestFullscreen({navigationUI: "hide"}) : null;
    if (!request) { Module.islandFullscreen = "refused"; return; }
    request.then(function() { Module.islandFullscreen = "in"; },
                 function() { Module.islandFullscreen = "refused"; });
});

EM_JS(int, JsFullscreenState, (), {
    if (document.fullscreenElement) return 2;
    var state = Module.islandFullscreen;
    return state === "pending" ? 1 : state === "refused" ? 3 : 0;
});

EM_JS(void, JsForgetFullscreenAnswer, (), { Module.islandFullscreen = ""; });

// A browser answers a request within a frame or two; one that never does has refused.
EM_ASYNC_JS(void, JsWaitForFullscreenAnswer, (), {
    var until = performance.now() + 5000;
    while (Module.islandFullscreen === "pending" && !document.fullscreenElement && performance.now() < until)
        await new Promise(function(resolve) { setTimeout(resolve, 10); });
    if (Module.islandFullscreen === "pending" && !document.fullscreenElement) Module.islandFullscreen = "refused";
});

EM_ASYNC_JS(void, JsExitFullscreen, (), {
    if (!document.fullscreenElement) return;
    try { await document.exitFullscreen(); } catch (e) {}
});

// The page counts the windows made and the frames shown, for whoever watches the
// program from outside (a test, a frame-rate measurement).
EM_JS(void, JsCountWindow, (), { Module.islandWindows = (Module.islandWindows || 0) + 1; });

EM_ASYNC_JS(void, JsNextAnimationFrame, (), {
    Module.islandFrames = (Module.islandFrames || 0) + 1;
    await new Promise(function(resolve) { requestAnimationFrame(function() { resolve(); }); });
});

EM_ASYNC_JS(void, JsYield, (), {
    await new Promise(function(resolve) { setTimeout(resolve, 0); });
});

EM_JS(void, JsSetTitle, (const char* title), { document.title = UTF8ToString(title); });

EM_JS(void, JsSetCanvasSize, (int width, int height), {
    var canvas = document.getElementById("canvas");
    canvas.width = width;
    canvas.height = height;
});

EM_JS(void, JsShowCursor, (int shown), {
    document.getElementById("canvas").style.cursor = shown ? "" : "none";
});

EM_JS(void, JsAlert, (const char* text), { window.alert(UTF8ToString(text)); });

EM_JS(int, JsConfirm, (const char* text), { return window.confirm(UTF8ToString(text)) ? 1 : 0; });

EM_JS(int, JsPageHidden, (), { return document.hidden ? 1 : 0; });

void Queue(uint32_t message, uint32_t wParam, int32_t lParam) {
    if (g.window) g.queue.push_back({g.window, message, wParam, lParam});
}

constexpr uint32_t kVkF1 = VK_F1;

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void*) {
    const uint32_t key = event->keyCode;
    if (key == 0 || key > 255) return EM_FALSE;
    const bool down    = type == EMSCRIPTEN_EVENT_KEYDOWN;
    const bool wasDown = g.held[key] || event->repeat;
    g.held[key]        = down;
    // F1 asks for fullscreen while the user's press still counts as theirs.
    if (down && !wasDown && key == kVkF1 && g.window && JsFullscreenState() == 0) JsRequestFullscreen();
    const bool system = key == VK_MENU || key == VK_F10 || (event->altKey && !event->ctrlKey);
    uint32_t   message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    uint32_t   info    = 1u;
    if (event->altKey) info |= 1u << 29;
    if (!down || wasDown) info |= 1u << 30;
    if (!down) info |= 1u << 31;
    Queue(message, key, static_cast<int32_t>(info));
    // The browser's own use of a key (help, scrolling, find) is kept only for keys
    // with Ctrl or Meta, so that its shortcuts still work.
    return !(event->ctrlKey || event->metaKey);
}

EM_BOOL OnFullscreenChange(int, const EmscriptenFullscreenChangeEvent* event, void*) {
    if (event->isFullscreen) return EM_FALSE;
    if (g.leavingByUs) {
        g.leavingByUs = false;
        return EM_FALSE;
    }
    // The browser ended fullscreen (its Esc): the user ending it, as F1 would.
    Queue(WM_KEYDOWN, kVkF1, 1);
    Queue(WM_KEYUP, kVkF1, static_cast<int32_t>(1u | 1u << 30 | 1u << 31));
    return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    g.hidden = event->hidden;
    if (event->hidden) {
        Queue(WM_ACTIVATE, WA_INACTIVE | (1u << 16), 0);
    } else {
        Queue(WM_ACTIVATE, WA_ACTIVE, 0);
    }
    return EM_FALSE;
}

void ListenOnce() {
    static bool listening = false;
    if (listening) return;
    listening = true;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKey);
    emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, OnFullscreenChange);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
}

void QueueDueTimers() {
    const double now = emscripten_get_now();
    for (Timer& timer : g.timers) {
        if (now < timer.dueMs) continue;
        Queue(WM_TIMER, static_cast<uint32_t>(timer.id), 0);
        timer.dueMs += timer.periodMs;
        if (timer.dueMs <= now) timer.dueMs = now + timer.periodMs;
    }
}

bool Ours(WindowHandle window) { return window && window == g.window; }

}  // namespace

InstanceHandle PlatGetModuleHandle() {
    static PlatInstanceRec instance;
    return &instance;
}

// The page says that the flight is over; nothing runs after.
void PlatExitProcess(int32_t exitCode) { emscripten_force_exit(exitCode); }

int PlatRegisterClass(const WindowClass* windowClass) {
    if (!windowClass || !windowClass->className || !windowClass->windowProc || g.classRegistered) return 0;
    ListenOnce();
    g.classRegistered = true;
    g.className       = windowClass->className;
    g.classProc       = windowClass->windowProc;
    return 1;
}

int PlatUnregisterClass(const char* className, InstanceHandle) {
    if (!g.classRegistered || !className || g.className != className || g.window) return 0;
    g.classRegistered = false;
    g.className.clear();
    g.classProc = nullptr;
    return 1;
}

IconHandle PlatLoadIcon(int32_t) {
    static PlatIconRec icon;
    return &icon;
}

CursorHandle PlatLoadCursor(int32_t) {
    static PlatCursorRec cursor;
    return &cursor;
}

// The canvas has no frame.
int PlatAdjustWindowRect(PlatRect* rect, uint32_t, uint32_t) { return rect ? 1 : 0; }

WindowHandle PlatCreateWindow(uint32_t, const char* className, const char* title, uint32_t, int32_t, int32_t,
                              int32_t width, int32_t height, InstanceHandle) {
    if (!g.classRegistered || !className || g.className != className || g.window || width <= 0 || height <= 0)
        return nullptr;
    JsSetTitle(title ? title : "");
    JsSetCanvasSize(width, height);
    JsCountWindow();
    auto* window          = new PlatWindowRec{g.classProc, {nullptr}, false};
    window->device.window = window;
    g.window              = window;
    if (window->proc(window, WM_CREATE, 0, 0) == -1) {
        PlatDestroyWindow(window);
        return nullptr;
    }
    Queue(WM_SIZE, 0, static_cast<int32_t>((static_cast<uint32_t>(width) & 0xFFFF) | (static_cast<uint32_t>(height) << 16)));
    return window;
}

int PlatShowWindow(WindowHandle window, int32_t) {
    if (!Ours(window)) return 0;
    const bool was = window->shown;
    window->shown  = true;
    g.hidden       = JsPageHidden();
    Queue(WM_ACTIVATE, g.hidden ? (WA_INACTIVE | (1u << 16)) : WA_ACTIVE, 0);
    return was;
}

int          PlatSetForegroundWindow(WindowHandle window) { return Ours(window); }
WindowHandle PlatSetFocus(WindowHandle window) { return Ours(window) ? window : nullptr; }
WindowHandle PlatGetFocus() { return g.window; }

int PlatDestroyWindow(WindowHandle window) {
    if (!Ours(window)) return 0;
    window->proc(window, WM_DESTROY, 0, 0);
    g.timers.clear();
    std::erase_if(g.queue, [window](const PlatMessage& m) { return m.window == window; });
    g.window = nullptr;
    delete window;
    return 1;
}

int PlatPeekMessage(PlatMessage* message) {
    QueueDueTimers();
    while (!g.queue.empty()) {
        const PlatMessage next = g.queue.front();
        if (g.taps.MustWait(next)) break;
        g.queue.pop_front();
        if (RepeatsAHeldKey(next)) continue;
        g.taps.Delivered(next);
        *message = next;
        return 1;
    }
    g.taps.QueueFoundEmpty();
    if (!g.presented) JsYield();
    g.presented = false;
    return 0;
}

int PlatTranslateMessage(const PlatMessage*) { return 0; }

int32_t PlatDispatchMessage(const PlatMessage* message) {
    if (!message || !message->window || message->window != g.window) return 0;
    return g.window->proc(g.window, message->message, message->wParam, message->lParam);
}

int32_t PlatDefWindowProc(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam) {
    if (!Ours(window)) return 0;
    const bool altHeld = (static_cast<uint32_t>(lParam) & (1u << 29)) != 0;
    if (message == WM_SYSKEYDOWN && wParam == VK_F4 && altHeld) return window->proc(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    if (message == WM_SYSCOMMAND && wParam == SC_CLOSE) return window->proc(window, WM_CLOSE, 0, 0);
    return 0;
}

void PlatPostQuitMessage(int32_t exitCode) { g.queue.push_back({nullptr, WM_QUIT, static_cast<uint32_t>(exitCode), 0}); }

uintptr_t PlatSetTimer(WindowHandle window, uintptr_t timerId, uint32_t periodMs) {
    if (!Ours(window) || timerId == 0 || periodMs == 0) return 0;
    const double due = emscripten_get_now() + periodMs;
    for (Timer& timer : g.timers)
        if (timer.id == timerId) {
            timer.periodMs = periodMs;
            timer.dueMs    = due;
            return timerId;
        }
    g.timers.push_back({timerId, static_cast<double>(periodMs), due});
    return timerId;
}

int32_t PlatChangeDisplaySettings(const DisplayMode* mode, uint32_t flags) {
    if (!mode) {
        if (JsFullscreenState() == 2) {
            g.leavingByUs = true;
            JsExitFullscreen();
        }
        JsForgetFullscreenAnswer();
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (flags != CDS_FULLSCREEN) return DISP_CHANGE_FAILED;
    // Asked without F1's press (or after its answer was used), the request comes now,
    // where the browser may well refuse it.
    if (JsFullscreenState() == 0) JsRequestFullscreen();
    JsWaitForFullscreenAnswer();
    const bool granted = JsFullscreenState() == 2;
    if (!granted) JsForgetFullscreenAnswer();
    return granted ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_FAILED;
}

int PlatShowCursor(int show) {
    g.cursorCount += show ? 1 : -1;
    JsShowCursor(g.cursorCount >= 0);
    return g.cursorCount;
}

void PlatPreparePixelFormat(const PixelFormatRequest*) {}

DeviceContextHandle PlatGetDC(WindowHandle window) { return Ours(window) ? &window->device : nullptr; }

int PlatReleaseDC(WindowHandle window, DeviceContextHandle dc) { return Ours(window) && dc == &window->device; }

// WebGL gives an RGBA, double-buffered drawable with a depth buffer, which is what the
// program asks for.
int PlatChoosePixelFormat(DeviceContextHandle dc, const PixelFormatRequest* request) {
    if (!dc || !request || request->pixelType != PFD_TYPE_RGBA) return 0;
    const uint32_t needed = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    return (request->flags & needed) == needed ? 1 : 0;
}

int PlatSetPixelFormat(DeviceContextHandle dc, int format, const PixelFormatRequest*) { return dc && format == 1; }

GLContextHandle PlatCreateContext(DeviceContextHandle dc) {
    if (!dc || g.contextMade) return nullptr;
    if (!g.webgl) {
        EmscriptenWebGLContextAttributes attributes;
        emscripten_webgl_init_context_attributes(&attributes);
        attributes.majorVersion = 2;
        attributes.minorVersion = 0;
        attributes.alpha        = EM_FALSE;
        attributes.depth        = EM_TRUE;
        attributes.antialias    = EM_FALSE;
        // The picture stays readable after it is shown (a screenshot, a test's readback),
        // for a copy of 640 x 480 pixels a frame.
        attributes.preserveDrawingBuffer = EM_TRUE;
        const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE webgl = emscripten_webgl_create_context("#canvas", &attributes);
        if (webgl <= 0) return nullptr;
        g.webgl = webgl;
    }
    if (emscripten_webgl_make_context_current(g.webgl) != EMSCRIPTEN_RESULT_SUCCESS || !webgl::DeviceStart())
        return nullptr;
    webgl::ResetContext();
    g.contextMade = true;
    return &g.context;
}

int PlatMakeCurrent(DeviceContextHandle dc, GLContextHandle context) {
    if (!dc && !context) {
        webgl::SetCurrent(false);
        return 1;
    }
    if (!dc || context != &g.context || !g.contextMade) return 0;
    if (emscripten_webgl_make_context_current(g.webgl) != EMSCRIPTEN_RESULT_SUCCESS) return 0;
    webgl::SetCurrent(true);
    return 1;
}

int PlatDeleteContext(GLContextHandle context) {
    if (context != &g.context || !g.contextMade) return 0;
    webgl::ResetContext();
    webgl::SetCurrent(false);
    g.contextMade = false;
    return 1;
}

int PlatSwapBuffers(DeviceContextHandle dc) {
    if (!dc) return 0;
    g.presented = true;
    JsNextAnimationFrame();
    return 1;
}

int32_t PlatMessageBox(WindowHandle, const char* text, const char* caption, uint32_t type) {
    std::string shown = std::string(caption ? caption : "") + "\n\n" + (text ? text : "");
    if ((type & 0x0F) == MB_YESNO) {
        shown += "\n\n[OK] Yes    [Cancel] No";
        return JsConfirm(shown.c_str()) ? IDYES : IDNO;
    }
    JsAlert(shown.c_str());
    return IDOK;
}

int PlatQueryPerformanceCounter(int64_t* counter) {
    if (!counter) return 0;
    *counter = static_cast<int64_t>(emscripten_get_now() * 1000.0);
    return 1;
}

int PlatQueryPerformanceFrequency(int64_t* frequency) {
    if (!frequency) return 0;
    *frequency = 1000000;
    return 1;
}

int PlatUseFontBitmaps(DeviceContextHandle, uint32_t, uint32_t, uint32_t) { return 0; }
