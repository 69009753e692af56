// front.h — the GL state that the front half of the web GL layer keeps, shared
// by its two files: state.cpp (settings, matrices, textures, errors) and
// lists.cpp (primitives and display lists).
#pragma once

#include <GL/gl.h>

#include <functional>
#include <map>
#include <vector>

#include "platform/web/gl/device.h"
#include "platform/web/gl/web_gl.h"

namespace webgl {

struct TextureObject {
    uint32_t device    = 0;
    GLenum   target    = 0;   // fixed by the first bind
    int      width     = 0;
    int      height    = 0;
    bool     alpha     = false;
    bool     hasImage  = false;
    GLenum   minFilter = GL_NEAREST_MIPMAP_LINEAR;
    GLenum   magFilter = GL_LINEAR;
    GLenum   wrapS     = GL_REPEAT;
    GLenum   wrapT     = GL_REPEAT;
};

struct PixelStore {
    GLint     alignment  = 4;
    GLint     rowLength  = 0;
    GLint     skipRows   = 0;
    GLint     skipPixels = 0;
    GLboolean lsbFirst   = GL_FALSE;
    GLboolean swapBytes  = GL_FALSE;
};

struct DisplayList;
using ListOp = std::function<void(const DisplayList&)>;

struct DisplayList {
    std::vector<ListOp> ops;
    std::vector<Vertex> vertices;
    uint32_t            buffer = 0;
};

// The attributes of the current vertex, which glColor, glNormal and glTexCoord set.
struct Attributes {
    float normal[3]{0, 0, 1};
    float color[4]{1, 1, 1, 1};
    float texCoord[4]{0, 0, 0, 1};
};

// A primitive between glBegin and glEnd. Each vertex also notes which attributes the
// primitive had not set yet when it came: those take, when the primitive is drawn, the
// values current then (a list's primitive is drawn long after it was compiled).
struct OpenPrimitive {
    GLenum               mode = 0;
    std::vector<Vertex>  vertices;
    std::vector<uint8_t> inherits;
    Attributes           running;
    uint32_t             setMask = 0;
};

struct Front {
    bool   current = false;
    GLenum error   = GL_NO_ERROR;

    GLenum            matrixMode = GL_MODELVIEW;
    std::vector<Mat4> modelView{Identity()};
    std::vector<Mat4> projection{Identity()};
    std::vector<Mat4> texture{Identity()};

    Attributes attributes;

    bool   lighting = false, colorMaterial = false, texture1D = false, texture2D = false;
    bool   alphaTest = false, cullFace = false, depthTest = false, blend = false;
    Light  lights[kMaxLights];
    GLenum shadeModel = GL_SMOOTH;
    GLenum alphaFunc  = GL_ALWAYS;
    float  alphaRef   = 0;
    GLenum cullMode = GL_BACK, frontFace = GL_CCW, depthFunc = GL_LESS;
    GLenum blendSrc = GL_ONE, blendDst = GL_ZERO;
    GLenum envMode  = GL_MODULATE;
    float  clearColor[4]{0, 0, 0, 0};
    float  clearDepth = 1;
    GLint  viewport[4]{0, 0, 0, 0};

    std::map<GLuint, TextureObject> textures;
    GLuint bound1D = 0, bound2D = 0;
    GLuint nextTexture = 1;

    struct SavedClient {
        GLbitfield mask;
        PixelStore unpack;
    };
    PixelStore               unpack;
    std::vector<SavedClient> clientStack;

    // The raster position, in window coordinates, and its colour.
    float rasterPos[4]{0, 0, 0, 1};
    float rasterColor[4]{1, 1, 1, 1};

    bool          inBegin = false;
    OpenPrimitive primitive;

    std::map<GLuint, DisplayList> lists;
    GLuint      nextList  = 1;
    GLuint      compiling = 0;   // the list being compiled, 0 for none
    GLenum      compileMode = 0;
    DisplayList building;
    int         callDepth = 0;
};

Front& F();

// Keeps the first error until glGetError reads it.
void SetError(GLenum error);

// True when a context is current and no primitive is open; otherwise the call is
// refused (a primitive open makes it GL_INVALID_OPERATION).
bool MayCall();

// Runs op now, records it into the list being compiled, or both, as the list's mode
// says. Only a recorded op is boxed: the calls of every frame run as they are.
template <typename Op>
void Do(Op&& op) {
    if (!MayCall()) return;
    Front& f = F();
    if (f.compiling) {
        f.building.ops.emplace_back(op);
        if (f.compileMode == GL_COMPILE) return;
    }
    static const DisplayList none;
    op(none);
}

// The state a batch is drawn in now.
DrawState CurrentDrawState();

// The texture object bound to a target, created on first use.
TextureObject* BoundTexture(GLenum target);

// Forgets the lists, releasing their buffers.
void DeleteAllLists();

}  // namespace webgl
