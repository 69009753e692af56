// window_proc.h — the scene window's procedure and the input state it keeps.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "render/campfire.h"
#include "render/frame.h"

extern uint8_t g_active;    // false while the window is minimised
extern uint8_t g_focused;   // false while the window does not have the keyboard focus

int32_t SceneWindowProc(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam);
