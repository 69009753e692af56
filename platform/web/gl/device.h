// device.h — what the front half of the web GL layer asks of the device that draws:
// batches of vertices with the state they are drawn in, vertex buffers for the display
// lists, textures, the viewport, clears and bitmaps. The WebGL device (device.cpp)
// gives it in the browser; the front's tests give it over a recording device.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace webgl {

using Mat4 = std::array<float, 16>;   // column-major, as GL keeps it

// One vertex of a batch: position, normal, colour and texture coordinates.
struct Vertex {
    float position[4];
    float normal[3];
    float color[4];
    float texCoord[4];
};

constexpr int kMaxLights = 8;

struct Light {
    bool  enabled = false;
    float ambient[4]{0, 0, 0, 1};
    float diffuse[4]{0, 0, 0, 1};
    float specular[4]{0, 0, 0, 1};
    float position[4]{0, 0, 1, 0};   // in eye coordinates
};

// Everything a batch is drawn with.
struct DrawState {
    Mat4     modelView{};
    Mat4     projection{};
    Mat4     textureMatrix{};
    bool     lighting      = false;
    bool     colorMaterial = false;
    float    sceneAmbient[4]{0.2f, 0.2f, 0.2f, 1.0f};
    float    materialAmbient[4]{0.2f, 0.2f, 0.2f, 1.0f};
    float    materialDiffuse[4]{0.8f, 0.8f, 0.8f, 1.0f};
    Light    lights[kMaxLights];
    uint32_t texture    = 0;   // the device's texture, 0 for none (texturing off or incomplete)
    bool     textureHasAlpha = false;
    uint32_t envMode    = 0;   // GL_MODULATE, GL_REPLACE or GL_DECAL
    bool     alphaTest  = false;
    uint32_t alphaFunc  = 0;
    float    alphaRef   = 0;
    bool     flatShade  = false;
    bool     cullFace   = false;
    uint32_t cullMode   = 0;
    uint32_t frontFace  = 0;
    bool     depthTest  = false;
    uint32_t depthFunc  = 0;
    bool     blend      = false;
    uint32_t blendSrc   = 0;
    uint32_t blendDst   = 0;
};

// Which of a batch's attributes the vertices carry; the others take the value current
// when the batch is drawn, given beside it.
enum : uint32_t { kCarriesNormal = 1, kCarriesColor = 2, kCarriesTexCoord = 4 };

struct Constants {
    float normal[3];
    float color[4];
    float texCoord[4];
};

// A list's vertices go up once, as one buffer; immediate batches are drawn from memory.
uint32_t DeviceUploadVertices(const std::vector<Vertex>& vertices);
void     DeviceDeleteVertices(uint32_t buffer);
void     DeviceDrawBuffer(const DrawState& state, uint32_t mode, uint32_t buffer, size_t first, size_t count,
                          uint32_t carries, const Constants& constants);
void     DeviceDrawVertices(const DrawState& state, uint32_t mode, const Vertex* vertices, size_t count);
uint32_t DeviceCreateTexture();
void     DeviceDeleteTexture(uint32_t texture);
// Level 0 as tightly packed RGB or RGBA bytes, rows bottom first.
void     DeviceTexImage(uint32_t texture, int width, int height, bool alpha, const uint8_t* pixels);
void     DeviceTexParameters(uint32_t texture, uint32_t minFilter, uint32_t magFilter, uint32_t wrapS, uint32_t wrapT);
// The viewport in the program's window coordinates; the device scales it onto the
// canvas's drawing buffer, which the page sizes in the screen's pixels.
void     DeviceViewport(int x, int y, int width, int height);
// Clears, after following any change of the drawing buffer's size since the last.
void     DeviceClear(uint32_t mask, const float color[4], float depth);
// A bitmap's set pixels in the colour given, its lower left at window (x, y), with
// neither depth test nor blending.
void     DeviceDrawBitmap(int x, int y, int width, int height, const uint8_t* coverage, const float color[4]);

// Multiplies m by n, as GL's glMultMatrix does (m = m * n).
Mat4 Multiply(const Mat4& m, const Mat4& n);
Mat4 Identity();

}  // namespace webgl
