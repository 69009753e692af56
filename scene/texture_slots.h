// texture_slots.h — the nine textures the scene is drawn with, in load order, and the
// GL names they were given. The order is written here only: everything else finds a
// slot by its file name.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <string_view>

#include "image/texture.h"

// File, make-alpha flag, filters and wrap mode; load order is the slot.
inline constexpr TextureDesc kSceneTextures[9] = {
    {"Mapping256.bmp", 0, GL_NEAREST, GL_NEAREST, GL_REPEAT}, {"rocksA256.bmp", 0, GL_NEAREST, GL_NEAREST, GL_REPEAT},
    {"Gravel256.bmp", 0, GL_NEAREST, GL_NEAREST, GL_REPEAT},  {"sand.bmp", 0, GL_NEAREST, GL_NEAREST, GL_REPEAT},
    {"Landing.bmp", 0, GL_NEAREST, GL_NEAREST, GL_REPEAT},    {"Wall.bmp", 0, GL_NEAREST, GL_NEAREST, GL_REPEAT},
    {"tree.bmp", 1, GL_NEAREST, GL_NEAREST, GL_REPEAT},       {"fire.bmp", 1, GL_NEAREST, GL_NEAREST, GL_REPEAT},
    {"Cloud1.bmp", 1, GL_NEAREST, GL_NEAREST, GL_REPEAT},
};

// The slot of a texture file. Used in a constant expression, a name that is not among
// the nine does not compile.
consteval int TextureSlot(std::string_view fileName) {
    for (int i = 0; i < 9; ++i)
        if (fileName == kSceneTextures[i].fileName) return i;
    throw "not one of the scene's textures";
}

// Filled by InitScene for each new context (0 where a file gave no image); the display
// lists bind these.
extern uint32_t g_textures[9];
