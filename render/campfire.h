// campfire.h — the animated campfire and its smoke puffs.
#pragma once

#include <cstdint>

// The campfire's animation step, 1 to 6 once a window exists: the window's timer steps
// it, the fire is drawn by it.
extern int32_t g_fireFrame;

void DrawCampfire();
