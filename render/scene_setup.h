// scene_setup.h — one-time GL state, textures, light and the projection.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "scene/texture_slots.h"

extern uint32_t g_fontBase;
extern int64_t  g_startCounter;
extern int64_t  g_counterFrequency;
// The device context of the window the scene is drawn in: the window's set-up keeps it,
// InitScene builds the font on it.
extern DeviceContextHandle g_deviceContext;

void ResizeViewport(int32_t width, int32_t height);
int  InitScene();
void BuildFontLists(DeviceContextHandle deviceContext);
