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
// fullscreen. The app opened from a home screen has the screen to itself already, and
// the page fills it: where the browser has no Fullscreen API there (an iPhone's), the
// request is granted as it stands.
//
// Message boxes are the browser's alert and confirm (OK answers Yes); the clock is
// emscripten_get_now in microseconds; the browser has no font to offer.
#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/core/window_services.h"
#include "platform/platform.h"
#include "platform/web/gl/web_gl.h"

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

struct Layer {
    WindowClassSlot         windowClass;
    PlatWindowRec*          window = nullptr;
    MessageQueue            queue;
    HeldKeys                heldKeys;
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
    if (!request) { Module.islandFullscreen = Module.islandAppDisplay ? "display" : "refused"; return; }
    request.then(function() { Module.islandFullscreen = "in"; },
                 function() { Module.islandFullscreen = "refused"; });
});

EM_JS(int, JsFullscreenState, (), {
    if (document.fullscreenElement || Module.islandFullscreen === "display") return 2;
    var state = Module.islandFullscreen;
    return state === "pending" ? 1 : state === "refused" ? 3 : 0;
});

EM_JS(void, JsForgetFullscreenAnswer, (), { Module.islandFullscreen = ""; });

EM_JS(int, JsInBrowserFullscreen, (), { return document.fullscreenElement ? 1 : 0; });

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

// The page counts the windows made and the frames shown, and notes when the first was
// shown (milliseconds since the navigation began), for whoever watches the program from
// outside (a test, a measurement).
EM_JS(void, JsCountWindow, (), { Module.islandWindows = (Module.islandWindows || 0) + 1; });

EM_ASYNC_JS(void, JsNextAnimationFrame, (), {
    Module.islandFrames = (Module.islandFrames || 0) + 1;
    if (Module.islandFrames === 1) Module.islandFirstFrameMs = performance.now();
    Module.islandFit();
    await new Promise(function(resolve) { requestAnimationFrame(function() { resolve(); }); });
});

EM_ASYNC_JS(void, JsYield, (), {
    await new Promise(function(resolve) { setTimeout(resolve, 0); });
});

EM_JS(void, JsSetTitle, (const char* title), { document.title = UTF8ToString(title); });

// The window's client size is the program's; the canvas's drawing buffer is the page's
// to size (Module.islandFit: the picture's size on the screen, in the screen's pixels),
// and the GL layer scales the program's viewport onto it.
EM_JS(void, JsSetCanvasSize, (int width, int height), {
    Module.islandClient = [width, height];
    Module.islandFit();
});

EM_JS(void, JsShowCursor, (int shown), {
    document.getElementById("canvas").style.cursor = shown ? "" : "none";
});

EM_JS(void, JsAlert, (const char* text), { window.alert(UTF8ToString(text)); });

EM_JS(int, JsConfirm, (const char* text), { return window.confirm(UTF8ToString(text)) ? 1 : 0; });

EM_JS(int, JsPageHidden, (), { return document.hidden ? 1 : 0; });

EM_JS(void, JsSay, (const char* text), { document.getElementById("status").textContent = UTF8ToString(text); });

void Queue(const PlatMessage& message) {
    if (g.window) g.queue.Post(message);
}

void Queue(uint32_t message, uint32_t wParam, int32_t lParam) { Queue({g.window, message, wParam, lParam}); }

void QueueKey(uint32_t key, bool down) { Queue(g.heldKeys.MessageFor(g.window, {key, down, false, false, false, 0})); }

constexpr uint32_t kVkF1 = VK_F1;

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void*) {
    const uint32_t key = event->keyCode;
    if (key == 0 || key > 255) return EM_FALSE;
    const bool     down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    const KeyEvent press{key, down, event->repeat != 0, event->altKey != 0,
                         key == VK_MENU || key == VK_F10 || (event->altKey && !event->ctrlKey), 0};
    // F1 asks for fullscreen while the user's press still counts as theirs.
    if (down && !press.systemRepeat && !g.heldKeys.IsHeld(key) && key == kVkF1 && g.window && JsFullscreenState() == 0)
        JsRequestFullscreen();
    Queue(g.heldKeys.MessageFor(g.window, press));
    // The page takes only the keys the flight is flown with, and the browser keeps the
    // rest (reload, its tools, tab focus, find) and every key with Ctrl or Meta.
    const bool flown = key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN || key == 'Q' ||
                       key == 'A' || key == VK_F1 || key == VK_ESCAPE;
    return flown && !(event->ctrlKey || event->metaKey);
}

// Keys held while the page loses the focus are released elsewhere, and never reach it:
// each is let go here, as the desktop does when its window loses the focus.
void ReleaseHeldKeys() {
    for (uint32_t key = 0; key < 256; ++key)
        if (g.heldKeys.IsHeld(key)) QueueKey(key, false);
}

EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void*) {
    ReleaseHeldKeys();
    return EM_FALSE;
}

EM_BOOL OnFullscreenChange(int, const EmscriptenFullscreenChangeEvent* event, void*) {
    if (event->isFullscreen) return EM_FALSE;
    if (g.leavingByUs) {
        g.leavingByUs = false;
        return EM_FALSE;
    }
    // The browser ended fullscreen (its Esc): the user ending it, as F1 would.
    QueueKey(kVkF1, true);
    QueueKey(kVkF1, false);
    return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    g.hidden = event->hidden;
    if (event->hidden) ReleaseHeldKeys();
    Queue(WM_ACTIVATE, ActivationState(!event->hidden, event->hidden), 0);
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
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnBlur);
}

bool Ours(WindowHandle window) { return window && window == g.window; }

// Browsers take a WebGL context back under memory pressure, on a GPU reset or a switch
// of GPUs, or when too many are live. Its default would be to give none back; the page
// asks for it again, and meanwhile the flight goes on unseen.
EM_BOOL OnContextLost(int, const void*, void*) {
    JsSay("The picture is gone for now: the browser has taken back its graphics context. It comes back "
          "when the browser gives the context again.");
    return EM_TRUE;
}

EM_BOOL OnContextRestored(int, const void*, void*) {
    webgl::DeviceRestore();
    JsSay("");
    return EM_FALSE;
}

}  // namespace

// The page says that the flight is over; nothing runs after, and every key is the
// browser's again (F5 reloads).
void PlatExitProcess(int32_t exitCode) {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_force_exit(exitCode);
}

int PlatRegisterClass(const WindowClass* windowClass) {
    if (!g.windowClass.Register(windowClass)) return 0;
    ListenOnce();
    return 1;
}

int PlatUnregisterClass(const char* className, InstanceHandle) {
    return g.windowClass.Unregister(className, g.window != nullptr);
}

// The canvas has no frame.
int PlatAdjustWindowRect(PlatRect* rect, uint32_t, uint32_t) { return rect ? 1 : 0; }

WindowHandle PlatCreateWindow(uint32_t, const char* className, const char* title, uint32_t, int32_t, int32_t,
                              int32_t width, int32_t height, InstanceHandle) {
    if (!g.windowClass.Holds(className) || g.window || width <= 0 || height <= 0) return nullptr;
    JsSetTitle(title ? title : "");
    JsSetCanvasSize(width, height);
    webgl::SetClientSize(width, height);
    JsCountWindow();
    auto* window          = new PlatWindowRec{g.windowClass.Procedure(), {nullptr}, false};
    window->device.window = window;
    g.window              = window;
    if (window->proc(window, WM_CREATE, 0, 0) == -1) {
        PlatDestroyWindow(window);
        return nullptr;
    }
    Queue(WM_SIZE, 0, PackedSize(width, height));
    return window;
}

int PlatShowWindow(WindowHandle window, int32_t) {
    if (!Ours(window)) return 0;
    const bool was = window->shown;
    window->shown  = true;
    g.hidden       = JsPageHidden();
    Queue(WM_ACTIVATE, ActivationState(!g.hidden, g.hidden), 0);
    return was;
}

int          PlatSetForegroundWindow(WindowHandle window) { return Ours(window); }
WindowHandle PlatSetFocus(WindowHandle window) { return Ours(window) ? window : nullptr; }
WindowHandle PlatGetFocus() { return g.window; }

int PlatDestroyWindow(WindowHandle window) {
    if (!Ours(window)) return 0;
    window->proc(window, WM_DESTROY, 0, 0);
    g.queue.Forget(window);
    g.window = nullptr;
    delete window;
    return 1;
}

int PlatPeekMessage(PlatMessage* message) {
    if (g.queue.Take(message, emscripten_get_now())) return 1;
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
    return Ours(window) ? DefaultWindowProc(window, window->proc, message, wParam, lParam) : 0;
}

void PlatPostQuitMessage(int32_t exitCode) { g.queue.PostQuit(exitCode); }

uintptr_t PlatSetTimer(WindowHandle window, uintptr_t timerId, uint32_t periodMs) {
    if (!Ours(window) || timerId == 0 || periodMs == 0) return 0;
    g.queue.SetTimer(window, timerId, periodMs, emscripten_get_now());
    return timerId;
}

int32_t PlatChangeDisplaySettings(const DisplayMode* mode, uint32_t flags) {
    if (!mode) {
        if (JsInBrowserFullscreen()) {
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
        emscripten_set_webglcontextlost_callback("#canvas", nullptr, EM_FALSE, OnContextLost);
        emscripten_set_webglcontextrestored_callback("#canvas", nullptr, EM_FALSE, OnContextRestored);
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
    return AnswerClock(counter, static_cast<int64_t>(emscripten_get_now() * 1000.0));
}

int PlatQueryPerformanceFrequency(int64_t* frequency) { return AnswerClock(frequency, 1000000); }

int PlatUseFontBitmaps(DeviceContextHandle, uint32_t, uint32_t, uint32_t) { return 0; }
