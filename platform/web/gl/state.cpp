// state.cpp — the settings, matrices, lights, textures and errors of the web GL
// layer, as GL 1.1 specifies them for the calls the program makes.
//
// Left out, and refused with GL_INVALID_ENUM or GL_INVALID_VALUE: texture levels above
// 0 (so a mipmapping filter leaves a texture incomplete, as GL would without them), the
// GL_BLEND texture environment, spot lights and attenuation, and any capability or
// query the program never uses. GL_CLAMP is drawn as clamping to the edge texel: the
// textures have no border.
#include "platform/web/gl/front.h"

#include <GL/glu.h>

#include <cmath>
#include <cstring>

namespace webgl {

namespace {

// The most matrices each stack may hold, top included; a push past them sets GL_STACK_OVERFLOW.
// kClientDepth limits glPushClientAttrib the same way.
constexpr size_t kModelViewDepth  = 32;
constexpr size_t kProjectionDepth = 2;
constexpr size_t kTextureDepth    = 2;
constexpr size_t kClientDepth     = 16;

// The stack glMatrixMode chose; any other mode falls to the modelview stack.
std::vector<Mat4>& CurrentStack() {
    Front& f = F();
    if (f.matrixMode == GL_PROJECTION) return f.projection;
    if (f.matrixMode == GL_TEXTURE) return f.texture;
    return f.modelView;
}

// Tells the stacks apart by address, so it must be given one of the Front's own stacks, as
// CurrentStack returns them.
size_t DepthOf(const std::vector<Mat4>& stack) {
    const Front& f = F();
    if (&stack == &f.projection) return kProjectionDepth;
    if (&stack == &f.texture) return kTextureDepth;
    return kModelViewDepth;
}

// Multiplies on the right, as glMultMatrix does, so n acts on vertices before the matrices already
// on top.
void MultiplyCurrent(const Mat4& n) {
    Mat4& top = CurrentStack().back();
    top       = Multiply(top, n);
}

// A pointer to the flag that glEnable and glDisable set, or null for a capability the layer does
// not keep. GL_LIGHT0 onward are consecutive values, so light i's flag is lights[cap - GL_LIGHT0].
bool* Capability(GLenum cap) {
    Front& f = F();
    switch (cap) {
    case GL_LIGHTING: return &f.lighting;
    case GL_COLOR_MATERIAL: return &f.colorMaterial;
    case GL_TEXTURE_1D: return &f.texture1D;
    case GL_TEXTURE_2D: return &f.texture2D;
    case GL_ALPHA_TEST: return &f.alphaTest;
    case GL_CULL_FACE: return &f.cullFace;
    case GL_DEPTH_TEST: return &f.depthTest;
    case GL_BLEND: return &f.blend;
    default: break;
    }
    if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + kMaxLights) return &f.lights[cap - GL_LIGHT0].enabled;
    return nullptr;
}

void SetCapability(GLenum cap, bool on) {
    bool* flag = Capability(cap);
    if (!flag) return SetError(GL_INVALID_ENUM);
    *flag = on;
}

// GL_NEVER to GL_ALWAYS are eight consecutive values, so a range check covers them all.
bool IsCompareFunc(GLenum func) { return func >= GL_NEVER && func <= GL_ALWAYS; }

// In GL 1.1 the source factor may use the destination colour or saturate, and the destination
// factor may use the source colour, but not the other way round.
bool IsBlendFactor(GLenum factor, bool source) {
    switch (factor) {
    case GL_ZERO: case GL_ONE: case GL_SRC_ALPHA: case GL_ONE_MINUS_SRC_ALPHA:
    case GL_DST_ALPHA: case GL_ONE_MINUS_DST_ALPHA: return true;
    case GL_SRC_COLOR: case GL_ONE_MINUS_SRC_COLOR: return !source;
    case GL_DST_COLOR: case GL_ONE_MINUS_DST_COLOR: case GL_SRC_ALPHA_SATURATE: return source;
    default: return false;
    }
}

// Mipmapping filters pass only for minification. They are accepted even though no level above 0 is
// kept.
bool IsFilter(GLenum filter, bool minifying) {
    if (filter == GL_NEAREST || filter == GL_LINEAR) return true;
    return minifying && (filter == GL_NEAREST_MIPMAP_NEAREST || filter == GL_LINEAR_MIPMAP_NEAREST ||
                         filter == GL_NEAREST_MIPMAP_LINEAR || filter == GL_LINEAR_MIPMAP_LINEAR);
}

// With only level 0 kept, a mipmapping minification filter leaves a texture incomplete. Since
// minFilter starts as GL_NEAREST_MIPMAP_LINEAR, a texture draws only after its minFilter is set to
// GL_NEAREST or GL_LINEAR.
bool IsComplete(const TextureObject& t) {
    return t.hasImage && t.width > 0 && t.height > 0 && (t.minFilter == GL_NEAREST || t.minFilter == GL_LINEAR);
}

// The pixels of an RGB or RGBA image as GL unpacks them, tightly packed in the
// internal format's components.
std::vector<uint8_t> Unpack(int width, int height, GLenum format, const void* pixels, bool alpha) {
    const PixelStore& store  = F().unpack;
    // Rows are padded to the alignment: three RGB pixels take 9 bytes, so the stride at alignment
    // 4 is 12. Row length and skips apply only to the source, so the output is tightly packed
    // whatever they are.
    const size_t      inSize = format == GL_RGBA ? 4 : 3;
    const size_t      rowPixels = store.rowLength > 0 ? static_cast<size_t>(store.rowLength) : static_cast<size_t>(width);
    const size_t      align  = static_cast<size_t>(store.alignment);
    const size_t      stride = (rowPixels * inSize + align - 1) / align * align;
    const auto*       base   = static_cast<const uint8_t*>(pixels) + static_cast<size_t>(store.skipRows) * stride +
                       static_cast<size_t>(store.skipPixels) * inSize;
    const size_t         outSize = alpha ? 4 : 3;
    std::vector<uint8_t> out(static_cast<size_t>(width) * static_cast<size_t>(height) * outSize);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* in  = base + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * inSize;
            uint8_t*       dst = &out[(static_cast<size_t>(y) * width + x) * outSize];
            dst[0] = in[0], dst[1] = in[1], dst[2] = in[2];
            // An RGB source into an RGBA texture gets alpha 255; an RGBA source into an RGB
            // texture loses its alpha.
            if (alpha) dst[3] = inSize == 4 ? in[3] : 255;
        }
    return out;
}

void TexImage(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
              GLenum format, GLenum type, const void* pixels) {
    // Format, type, internal format and sizes are all checked before the bound texture is looked
    // up, so a refused call changes no texture.
    if (!MayCall()) return;
    if (format != GL_RGB && format != GL_RGBA) return SetError(GL_INVALID_ENUM);
    if (type != GL_UNSIGNED_BYTE) return SetError(GL_INVALID_ENUM);
    // The internal formats 3 and 4 are taken as RGB and RGBA.
    const bool alpha = internalFormat == 4 || internalFormat == GL_RGBA;
    if (!alpha && internalFormat != 3 && internalFormat != GL_RGB) return SetError(GL_INVALID_VALUE);
    if (level != 0 || border != 0 || width < 0 || height < 0) return SetError(GL_INVALID_VALUE);
    TextureObject* texture = BoundTexture(target);
    // Null when the bound name belongs to a texture of the other target.
    if (!texture) return SetError(GL_INVALID_OPERATION);
    texture->width    = width;
    texture->height   = height;
    texture->alpha    = alpha;
    // A null pointer with a positive size still gives an image, uploaded as zero bytes.
    texture->hasImage = pixels != nullptr || (width > 0 && height > 0);
    const std::vector<uint8_t> bytes =
        pixels ? Unpack(width, height, format, pixels, alpha)
               : std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height) * (alpha ? 4 : 3));
    DeviceTexImage(texture->device, width, height, alpha, bytes.data());
}

}  // namespace

// The layer's one state, built on first use and shared by every call.
Front& F() {
    static Front front;
    return front;
}

// Later errors are dropped until glGetError reads and clears the first one.
void SetError(GLenum error) {
    if (F().error == GL_NO_ERROR) F().error = error;
}

Mat4 Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Column-major: element (row, column) sits at column * 4 + row, and each entry of r sums m's row
// times n's column.
Mat4 Multiply(const Mat4& m, const Mat4& n) {
    Mat4 r{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += m[k * 4 + row] * n[column * 4 + k];
            r[column * 4 + row] = sum;
        }
    return r;
}

TextureObject* BoundTexture(GLenum target) {
    Front&  f    = F();
    GLuint& name = target == GL_TEXTURE_1D ? f.bound1D : f.bound2D;
    if (target != GL_TEXTURE_1D && target != GL_TEXTURE_2D) return nullptr;
    // Name 0 is each target's default texture, which an image can be given too.
    const GLuint key = name ? name : (target == GL_TEXTURE_1D ? 0xFFFFFFFEu : 0xFFFFFFFFu);
    // Looking a name up adds its object. The first lookup fixes the target and creates the device
    // texture, so binding a name is what makes its object exist.
    TextureObject& texture = f.textures[key];
    if (!texture.target) {
        texture.target = target;
        texture.device = DeviceCreateTexture();
    }
    // A name first used with the other target gives null, which glTexParameteri and TexImage
    // report as GL_INVALID_OPERATION.
    return texture.target == target ? &texture : nullptr;
}

// Copies the front's state into what the device draws with, taking the top of each matrix stack.
DrawState CurrentDrawState() {
    const Front& f = F();
    DrawState    s;
    s.modelView     = f.modelView.back();
    s.projection    = f.projection.back();
    s.textureMatrix = f.texture.back();
    s.lighting      = f.lighting;
    s.colorMaterial = f.colorMaterial;
    for (int i = 0; i < kMaxLights; ++i) s.lights[i] = f.lights[i];
    // GL 1.1 textures with the 2D texture where both are enabled, and with neither where
    // the texture that applies is incomplete.
    const GLenum target = f.texture2D ? GL_TEXTURE_2D : (f.texture1D ? GL_TEXTURE_1D : 0);
    if (target) {
        const GLuint name = target == GL_TEXTURE_2D ? f.bound2D : f.bound1D;
        // The same key BoundTexture uses, but found without inserting, so drawing never creates a
        // texture object.
        const GLuint key  = name ? name : (target == GL_TEXTURE_1D ? 0xFFFFFFFEu : 0xFFFFFFFFu);
        const auto   it   = f.textures.find(key);
        if (it != f.textures.end() && it->second.target == target && IsComplete(it->second)) {
            s.texture         = it->second.device;
            s.textureHasAlpha = it->second.alpha;
        }
    }
    s.envMode   = f.envMode;
    s.alphaTest = f.alphaTest;
    s.alphaFunc = f.alphaFunc;
    s.alphaRef  = f.alphaRef;
    // Smooth and flat are the only shade models glShadeModel accepts, so anything other than flat
    // is smooth.
    s.flatShade = f.shadeModel == GL_FLAT;
    s.cullFace  = f.cullFace;
    s.cullMode  = f.cullMode;
    s.frontFace = f.frontFace;
    s.depthTest = f.depthTest;
    s.depthFunc = f.depthFunc;
    s.blend     = f.blend;
    s.blendSrc  = f.blendSrc;
    s.blendDst  = f.blendDst;
    return s;
}

// Frees the lists' buffers and every device texture before the state is replaced, because the new
// Front holds no handles to them. Only whether a context is current survives the reset.
void ResetContext() {
    Front& f = F();
    DeleteAllLists();
    for (const auto& [name, texture] : f.textures) DeviceDeleteTexture(texture.device);
    const bool current = f.current;
    f                  = Front{};
    f.current          = current;
}

void SetCurrent(bool current) { F().current = current; }

}  // namespace webgl

using namespace webgl;

extern "C" {

// Returns the first error since the last read and clears it.
GLenum glGetError() {
    const GLenum error = F().error;
    F().error          = GL_NO_ERROR;
    return error;
}

// The strings are literals that live for the whole program. Without a context the answer is null
// and no error is kept.
const GLubyte* glGetString(GLenum name) {
    if (!F().current) return nullptr;
    switch (name) {
    case GL_VENDOR: return reinterpret_cast<const GLubyte*>("island");
    case GL_RENDERER: return reinterpret_cast<const GLubyte*>("island GL 1.1 subset over WebGL 2");
    case GL_VERSION: return reinterpret_cast<const GLubyte*>("1.1");
    case GL_EXTENSIONS: return reinterpret_cast<const GLubyte*>("");
    default: SetError(GL_INVALID_ENUM); return nullptr;
    }
}

// GL_VIEWPORT writes four integers; every other name writes one.
void glGetIntegerv(GLenum name, GLint* value) {
    if (!MayCall()) return;
    const Front& f = F();
    switch (name) {
    case GL_UNPACK_ALIGNMENT: *value = f.unpack.alignment; break;
    case GL_UNPACK_ROW_LENGTH: *value = f.unpack.rowLength; break;
    case GL_UNPACK_SKIP_ROWS: *value = f.unpack.skipRows; break;
    case GL_UNPACK_SKIP_PIXELS: *value = f.unpack.skipPixels; break;
    case GL_MATRIX_MODE: *value = static_cast<GLint>(f.matrixMode); break;
    case GL_MAX_LIGHTS: *value = kMaxLights; break;
    case GL_VIEWPORT: std::memcpy(value, f.viewport, sizeof f.viewport); break;
    default: SetError(GL_INVALID_ENUM); break;
    }
}

// Recorded in a list like any state change. An unknown capability is found only when the op runs,
// so under GL_COMPILE the error comes when the list is called.
void glEnable(GLenum cap) {
    Do([cap](const DisplayList&) { SetCapability(cap, true); });
}

void glDisable(GLenum cap) {
    Do([cap](const DisplayList&) { SetCapability(cap, false); });
}

void glShadeModel(GLenum mode) {
    Do([mode](const DisplayList&) {
        if (mode != GL_SMOOTH && mode != GL_FLAT) return SetError(GL_INVALID_ENUM);
        F().shadeModel = mode;
    });
}

// Only checked: a valid hint changes nothing.
void glHint(GLenum target, GLenum mode) {
    Do([target, mode](const DisplayList&) {
        const bool knownTarget = target == GL_PERSPECTIVE_CORRECTION_HINT || target == GL_POINT_SMOOTH_HINT ||
                                 target == GL_LINE_SMOOTH_HINT || target == GL_POLYGON_SMOOTH_HINT ||
                                 target == GL_FOG_HINT;
        if (!knownTarget || (mode != GL_FASTEST && mode != GL_NICEST && mode != GL_DONT_CARE))
            SetError(GL_INVALID_ENUM);
        // WebGL interpolates with perspective correction always.
    });
}

// Each component is clamped to [0, 1] when the op runs.
void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    Do([=](const DisplayList&) {
        const float c[4] = {red, green, blue, alpha};
        for (int i = 0; i < 4; ++i) F().clearColor[i] = std::fmin(std::fmax(c[i], 0.0f), 1.0f);
    });
}

void glClearDepth(GLclampd depth) {
    Do([depth](const DisplayList&) { F().clearDepth = static_cast<float>(std::fmin(std::fmax(depth, 0.0), 1.0)); });
}

// Stencil and accumulation bits pass the check, but only colour and depth reach the device.
void glClear(GLbitfield mask) {
    Do([mask](const DisplayList&) {
        const GLbitfield known = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ACCUM_BUFFER_BIT;
        if (mask & ~known) return SetError(GL_INVALID_VALUE);
        DeviceClear(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT), F().clearColor, F().clearDepth);
    });
}

void glDepthFunc(GLenum func) {
    Do([func](const DisplayList&) {
        if (!IsCompareFunc(func)) return SetError(GL_INVALID_ENUM);
        F().depthFunc = func;
    });
}

// The reference is clamped to [0, 1], like the clear colour.
void glAlphaFunc(GLenum func, GLclampf ref) {
    Do([func, ref](const DisplayList&) {
        if (!IsCompareFunc(func)) return SetError(GL_INVALID_ENUM);
        F().alphaFunc = func;
        F().alphaRef  = std::fmin(std::fmax(ref, 0.0f), 1.0f);
    });
}

void glBlendFunc(GLenum source, GLenum destination) {
    Do([source, destination](const DisplayList&) {
        if (!IsBlendFactor(source, true) || !IsBlendFactor(destination, false)) return SetError(GL_INVALID_ENUM);
        F().blendSrc = source;
        F().blendDst = destination;
    });
}

// Kept for glGetIntegerv and handed to the device, which scales it onto the canvas.
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    Do([=](const DisplayList&) {
        if (width < 0 || height < 0) return SetError(GL_INVALID_VALUE);
        const GLint v[4] = {x, y, width, height};
        std::memcpy(F().viewport, v, sizeof v);
        DeviceViewport(x, y, width, height);
    });
}

void glMatrixMode(GLenum mode) {
    Do([mode](const DisplayList&) {
        if (mode != GL_MODELVIEW && mode != GL_PROJECTION && mode != GL_TEXTURE) return SetError(GL_INVALID_ENUM);
        F().matrixMode = mode;
    });
}

void glLoadIdentity() {
    Do([](const DisplayList&) { CurrentStack().back() = Identity(); });
}

// A push copies the top, so the new top starts equal to the one below it. With the projection
// stack already holding 2 matrices, a further push is refused.
void glPushMatrix() {
    Do([](const DisplayList&) {
        std::vector<Mat4>& stack = CurrentStack();
        if (stack.size() >= DepthOf(stack)) return SetError(GL_STACK_OVERFLOW);
        stack.push_back(stack.back());
    });
}

// The bottom matrix is never popped; trying sets GL_STACK_UNDERFLOW.
void glPopMatrix() {
    Do([](const DisplayList&) {
        std::vector<Mat4>& stack = CurrentStack();
        if (stack.size() <= 1) return SetError(GL_STACK_UNDERFLOW);
        stack.pop_back();
    });
}

// A translation in column-major order, with x, y and z in the last column, elements 12 to 14.
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    Do([=](const DisplayList&) { MultiplyCurrent({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}); });
}

// The axis is normalised first, and a zero axis changes nothing. The matrix is the rotation about
// a unit axis, written column by column. For 90 degrees about z, c is 0 and s is 1, so the first
// column is (0, 1, 0, 0) and x turns into y.
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    Do([=](const DisplayList&) {
        const double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
        if (length == 0) return;
        const double radians = angle * M_PI / 180.0;
        const double c = std::cos(radians), s = std::sin(radians), t = 1 - c;
        const double ux = x / length, uy = y / length, uz = z / length;
        const Mat4   r{float(ux * ux * t + c),      float(uy * ux * t + uz * s), float(ux * uz * t - uy * s), 0,
                     float(ux * uy * t - uz * s), float(uy * uy * t + c),      float(uy * uz * t + ux * s), 0,
                     float(ux * uz * t + uy * s), float(uy * uz * t - ux * s), float(uz * uz * t + c),      0,
                     0,                           0,                           0,                           1};
        MultiplyCurrent(r);
    });
}

// The matrix is built at the call and only its multiply is recorded, so a degenerate frustum is
// dropped before any context check. A fovy of 90 gives a half angle of 45 degrees and cotangent 1,
// and with aspect 2 the first column holds 0.5.
void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    const double radians = fovy / 2 * M_PI / 180.0;
    const double depth   = zFar - zNear;
    const double sine    = std::sin(radians);
    // As GLU does, a degenerate frustum leaves the matrix alone.
    if (depth == 0 || sine == 0 || aspect == 0) return;
    const double cotangent = std::cos(radians) / sine;
    const Mat4   m{float(cotangent / aspect), 0, 0, 0, 0, float(cotangent), 0, 0,
                 0, 0, float(-(zFar + zNear) / depth), -1, 0, 0, float(-2 * zNear * zFar / depth), 0};
    Do([m](const DisplayList&) { MultiplyCurrent(m); });
}

// The parameters are read at the call, four values for the colour and position names and one
// otherwise, so a recorded op keeps its own copy.
void glLightfv(GLenum light, GLenum name, const GLfloat* params) {
    float v[4] = {params[0], 0, 0, 0};
    if (name == GL_AMBIENT || name == GL_DIFFUSE || name == GL_SPECULAR || name == GL_POSITION)
        std::memcpy(v, params, sizeof v);
    Do([=](const DisplayList&) {
        if (light < GL_LIGHT0 || light >= GL_LIGHT0 + kMaxLights) return SetError(GL_INVALID_ENUM);
        Light& l = F().lights[light - GL_LIGHT0];
        switch (name) {
        case GL_AMBIENT: std::memcpy(l.ambient, v, sizeof v); break;
        case GL_DIFFUSE: std::memcpy(l.diffuse, v, sizeof v); break;
        case GL_SPECULAR: std::memcpy(l.specular, v, sizeof v); break;
        case GL_POSITION: {
            // Kept in eye coordinates: the modelview matrix in force now moves it.
            const Mat4& m = F().modelView.back();
            // Multiplied by the modelview top when the op runs. A directional light, with w 0,
            // ignores translation, so (0, 0, 1, 0) under a translation alone stays (0, 0, 1, 0).
            for (int row = 0; row < 4; ++row)
                l.position[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
            break;
        }
        default: SetError(GL_INVALID_ENUM); break;
        }
    });
}

// Names only count up. No object exists until glBindTexture or a texture call looks the name up.
void glGenTextures(GLsizei count, GLuint* names) {
    if (!MayCall()) return;
    if (count < 0) return SetError(GL_INVALID_VALUE);
    for (GLsizei i = 0; i < count; ++i) names[i] = F().nextTexture++;
}

void glBindTexture(GLenum target, GLuint name) {
    Do([target, name](const DisplayList&) {
        if (target != GL_TEXTURE_1D && target != GL_TEXTURE_2D) return SetError(GL_INVALID_ENUM);
        Front& f = F();
        if (name) {
            const auto it = f.textures.find(name);
            if (it != f.textures.end() && it->second.target != target) return SetError(GL_INVALID_OPERATION);
            // A name the program picks itself moves nextTexture past it, so glGenTextures does not
            // return it later.
            if (name >= f.nextTexture) f.nextTexture = name + 1;
        }
        (target == GL_TEXTURE_1D ? f.bound1D : f.bound2D) = name;
        // Creates the object on its first bind, fixing its target.
        BoundTexture(target);
    });
}

void glTexParameteri(GLenum target, GLenum name, GLint param) {
    Do([=](const DisplayList&) {
        TextureObject* t = BoundTexture(target);
        // A valid target with no object means the bound name belongs to the other target.
        if (!t) return SetError(target == GL_TEXTURE_1D || target == GL_TEXTURE_2D ? GL_INVALID_OPERATION
                                                                                   : GL_INVALID_ENUM);
        const GLenum value = static_cast<GLenum>(param);
        switch (name) {
        case GL_TEXTURE_MIN_FILTER:
            if (!IsFilter(value, true)) return SetError(GL_INVALID_ENUM);
            t->minFilter = value;
            break;
        case GL_TEXTURE_MAG_FILTER:
            if (!IsFilter(value, false)) return SetError(GL_INVALID_ENUM);
            t->magFilter = value;
            break;
        case GL_TEXTURE_WRAP_S:
        case GL_TEXTURE_WRAP_T:
            if (value != GL_REPEAT && value != GL_CLAMP) return SetError(GL_INVALID_ENUM);
            (name == GL_TEXTURE_WRAP_S ? t->wrapS : t->wrapT) = value;
            break;
        default: return SetError(GL_INVALID_ENUM);
        }
        // The device gets all four parameters whenever any one of them changes.
        DeviceTexParameters(t->device, t->minFilter, t->magFilter, t->wrapS, t->wrapT);
    });
}

// GL_BLEND and every other environment mode are refused with GL_INVALID_ENUM.
void glTexEnvi(GLenum target, GLenum name, GLint param) {
    Do([=](const DisplayList&) {
        const GLenum mode = static_cast<GLenum>(param);
        if (target != GL_TEXTURE_ENV || name != GL_TEXTURE_ENV_MODE) return SetError(GL_INVALID_ENUM);
        if (mode != GL_MODULATE && mode != GL_REPLACE && mode != GL_DECAL) return SetError(GL_INVALID_ENUM);
        F().envMode = mode;
    });
}

// Texture images are taken at once, even in a list being compiled, from the pixels as
// they are now; the list keeps its own copy.
void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const void* pixels) {
    // The image goes to the texture at once; nothing is recorded in a list being compiled.
    if (target != GL_TEXTURE_2D) return SetError(GL_INVALID_ENUM);
    TexImage(target, level, internalFormat, width, height, border, format, type, pixels);
}

void glTexImage1D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLint border, GLenum format,
                  GLenum type, const void* pixels) {
    if (target != GL_TEXTURE_1D) return SetError(GL_INVALID_ENUM);
    // A 1D image is handled as a 2D image one row high.
    TexImage(target, level, internalFormat, width, 1, border, format, type, pixels);
}

// Pixel store is client state: it is set at once and never recorded in a list.
void glPixelStorei(GLenum name, GLint param) {
    if (!MayCall()) return;
    PixelStore& store = F().unpack;
    switch (name) {
    case GL_UNPACK_ALIGNMENT:
        // Only the alignments 1, 2, 4 and 8 are accepted.
        if (param != 1 && param != 2 && param != 4 && param != 8) return SetError(GL_INVALID_VALUE);
        store.alignment = param;
        break;
    case GL_UNPACK_ROW_LENGTH:
    case GL_UNPACK_SKIP_ROWS:
    case GL_UNPACK_SKIP_PIXELS:
        if (param < 0) return SetError(GL_INVALID_VALUE);
        (name == GL_UNPACK_ROW_LENGTH ? store.rowLength : name == GL_UNPACK_SKIP_ROWS ? store.skipRows
                                                                                      : store.skipPixels) = param;
        break;
    case GL_UNPACK_LSB_FIRST: store.lsbFirst = param ? GL_TRUE : GL_FALSE; break;
    case GL_UNPACK_SWAP_BYTES: store.swapBytes = param ? GL_TRUE : GL_FALSE; break;
    default: SetError(GL_INVALID_ENUM); break;
    }
}

void glPushClientAttrib(GLbitfield mask) {
    if (!MayCall()) return;
    // Of the client state only the pixel store is kept: the layer has no vertex arrays.
    if (F().clientStack.size() >= kClientDepth) return SetError(GL_STACK_OVERFLOW);
    F().clientStack.push_back({mask, F().unpack});
}

void glPopClientAttrib() {
    if (!MayCall()) return;
    if (F().clientStack.empty()) return SetError(GL_STACK_UNDERFLOW);
    const Front::SavedClient saved = F().clientStack.back();
    F().clientStack.pop_back();
    // A push without GL_CLIENT_PIXEL_STORE_BIT pops without changing the pixel store.
    if (saved.mask & GL_CLIENT_PIXEL_STORE_BIT) F().unpack = saved.unpack;
}

}  // extern "C"
