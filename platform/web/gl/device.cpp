// device.cpp — the WebGL 2 half of the web GL layer: the shader programs that do what
// GL 1.1's fixed pipeline does for the program (per-vertex lighting with colour
// material, the texture environment, the alpha test), one for each state it draws in,
// the vertex buffers and the textures. WebGL is reached through Emscripten's
// emscripten_gl* names, since the plain gl* names are the GL 1.1 calls this layer offers.
#include <emscripten/html5.h>
#include <webgl/webgl1.h>
#include <webgl/webgl2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/web/gl/device.h"
#include "platform/web/gl/web_gl.h"

namespace webgl {

namespace {

// The shaders are written once, with a switch for each part of GL 1.1's pipeline the
// program may use; each state the program draws in gets its own program, made when that
// state is first drawn, with the parts it does not use compiled out and its lights
// unrolled. The switches are #defines given before the text.
constexpr char kVertexShader[] = R"(
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aTexCoord;
uniform mat4 uModelView, uProjection, uTextureMatrix;
uniform mat3 uNormalMatrix;
uniform vec4 uSceneAmbient, uMaterialAmbient, uMaterialDiffuse;
uniform vec4 uLightAmbient[8], uLightDiffuse[8], uLightPosition[8];
out vec4 vColor;
flat out vec4 vFlatColor;
out vec4 vTexCoord;
vec3 Light(int i, vec4 eye, vec3 n, vec3 ambient, vec3 diffuse) {
    vec4 p = uLightPosition[i];
    vec3 l = p.w != 0.0 ? normalize(p.xyz / p.w - eye.xyz / eye.w) : normalize(p.xyz);
    return uLightAmbient[i].rgb * ambient + max(dot(n, l), 0.0) * uLightDiffuse[i].rgb * diffuse;
}
void main() {
    vec4 eye = uModelView * aPosition;
    gl_Position = uProjection * eye;
#if TEXTURED
    vTexCoord = uTextureMatrix * aTexCoord;
#else
    vTexCoord = vec4(0.0, 0.0, 0.0, 1.0);
#endif
    vec4 color = aColor;
#if LIGHTING
#if COLOR_MATERIAL
    vec4 ambient = aColor, diffuse = aColor;
#else
    vec4 ambient = uMaterialAmbient, diffuse = uMaterialDiffuse;
#endif
    // GL 1.1 does not normalise the transformed normal unless asked to.
    vec3 n = uNormalMatrix * aNormal;
    vec3 sum = uSceneAmbient.rgb * ambient.rgb;
    LIGHTS
    color = clamp(vec4(sum, diffuse.a), 0.0, 1.0);
#endif
    vColor = color;
    vFlatColor = color;
}
)";

// ENV_MODE is the index EnvModeIndex gives: 0 modulates, 1 replaces and 2 decals. HAS_ALPHA false
// means the texture has no alpha channel, so the fragment keeps the vertex alpha. ALPHA_PASSES is
// one of kPasses' expressions, so a failing fragment is discarded. With FLAT, the flat-qualified
// copy is read, so the whole primitive takes one vertex's colour.
constexpr char kFragmentShader[] = R"(
precision highp float;
in vec4 vColor;
flat in vec4 vFlatColor;
in vec4 vTexCoord;
uniform float uAlphaRef;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
#if FLAT
    vec4 c = vFlatColor;
#else
    vec4 c = vColor;
#endif
#if TEXTURED
    vec4 t = texture(uTexture, vTexCoord.xy / vTexCoord.w);
#if ENV_MODE == 0
    c = vec4(c.rgb * t.rgb, HAS_ALPHA ? c.a * t.a : c.a);
#elif ENV_MODE == 1
    c = vec4(t.rgb, HAS_ALPHA ? t.a : c.a);
#else
    c = vec4(HAS_ALPHA ? mix(c.rgb, t.rgb, t.a) : t.rgb, c.a);
#endif
#endif
#if ALPHA_TEST
    if (!(ALPHA_PASSES)) discard;
#endif
    fragColor = c;
}
)";

// GL 1.1's texture environments, which WebGL's headers do not name.
constexpr uint32_t kModulate = 0x2100;
// kDecal is matched by EnvModeIndex; kModulate is what DeviceDrawBitmap asks for.
constexpr uint32_t kDecal    = 0x2101;

// The values 0 to 3 equal the layout locations in kVertexShader, and Point passes them straight to
// WebGL as attribute indices.
enum Attribute { kPosition, kNormal, kColor, kTexCoord };

// What of a state chooses its program: the parts of the pipeline it uses.
struct Pipeline {
    // lighting is set only from a lit state; PipelineOf leaves colorMaterial and lights at their
    // defaults otherwise.
    bool     lighting = false, colorMaterial = false;
    uint32_t lights   = 0;   // the enabled lights, a bit each
    bool     textured = false, hasAlpha = false;
    // envMode holds 0, 1 or 2 from EnvModeIndex, matching the shader's ENV_MODE branches.
    int      envMode  = 0;
    bool     alphaTest = false;
    // alphaFunc holds 0 to 7 and indexes MakeVariant's kPasses.
    int      alphaFunc = 0;
    bool     flat      = false;
    // The defaulted comparison orders member by member, which makes Pipeline a std::map key. Two
    // states that differ only in parts they do not use map to equal keys and so share one program.
    auto     operator<=>(const Pipeline&) const = default;
};

// The float uniforms of a program, as last sent: a uniform goes to WebGL only when its
// value changes.
struct Values {
    // Each array has exactly the uniform's float count, since Changed compares and copies by the
    // array's whole size.
    float modelView[16], projection[16], textureMatrix[16], normalMatrix[9];
    float sceneAmbient[4], materialAmbient[4], materialDiffuse[4];
    float lightAmbient[kMaxLights * 4], lightDiffuse[kMaxLights * 4], lightPosition[kMaxLights * 4];
    // alphaRef is a one-element array only so that the Changed template can take it.
    float alphaRef[1];
};

// The program for one state, and where its uniforms are (-1 for one compiled out).
struct Variant {
    // A program of 0 marks a state WebGL refused; VariantFor then returns null and its draws are
    // skipped.
    GLuint program = 0;
    GLint  modelView = -1, projection = -1, textureMatrix = -1, normalMatrix = -1, sceneAmbient = -1;
    GLint  materialAmbient = -1, materialDiffuse = -1, lightAmbient = -1, lightDiffuse = -1, lightPosition = -1;
    GLint  alphaRef = -1;
    // The sent values are kept per program because each program keeps its own uniform values.
    // sentAny false makes the first Apply send every uniform, whatever sent holds.
    Values sent{};
    bool   sentAny = false;
};

// What WebGL has now, so that a draw changes only what differs from the last.
struct Bound {
    // program and texture 0 mean nothing is bound yet.
    GLuint program = 0, texture = 0;
    // -1 means unknown, so the first Toggle of each capability always calls WebGL.
    int    cullFace = -1, depthTest = -1, blend = -1;
    GLenum cullMode = 0, frontFace = 0, depthFunc = 0, blendSrc = 0, blendDst = 0;
};

// g_started is cleared by DeviceRestore and set again only when DeviceStart succeeds.
bool                                  g_started = false;
// g_stream is refilled with GL_STREAM_DRAW on every DeviceDrawVertices call.
GLuint                                g_stream  = 0;   // immediate primitives
std::map<Pipeline, Variant>           g_variants;      // by the pipeline they draw
Bound                                 g_bound;

// The front names buffers and textures by the device's own handles, and the device
// keeps what it gave WebGL for each: a context the browser takes back and gives again
// has none of its objects, and they are made again from these.
struct BufferRecord {
    GLuint              name = 0;
    std::vector<Vertex> vertices;
};
struct TextureRecord {
    GLuint               name = 0;
    int                  width = 0, height = 0;
    bool                 alpha = false;
    std::vector<uint8_t> pixels;
    // The order is min filter, mag filter, wrap S, wrap T, as UploadParameters reads them. The
    // defaults are GL's initial values for a new texture.
    uint32_t             parameters[4] = {GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT};
};
std::map<uint32_t, BufferRecord>  g_buffers;
std::map<uint32_t, TextureRecord> g_textures;
// Buffers and textures draw handles from one counter, so a handle names at most one record.
// Counting starts at 1, so 0 never names anything and a state with texture 0 is untextured.
uint32_t                          g_nextHandle = 1;

// An unknown handle gives 0, and binding 0 leaves no texture bound.
GLuint TextureName(uint32_t handle) {
    const auto it = g_textures.find(handle);
    return it == g_textures.end() ? 0 : it->second.name;
}

// UploadBuffer always makes a new WebGL name and overwrites record.name. It serves both a first
// upload and DeviceRestore, whose old names are gone with the old context. It leaves the buffer
// bound to GL_ARRAY_BUFFER.
void UploadBuffer(BufferRecord& record) {
    emscripten_glGenBuffers(1, &record.name);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, record.name);
    emscripten_glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(record.vertices.size() * sizeof(Vertex)),
                            record.vertices.data(), GL_STATIC_DRAW);
}

// The cache in g_bound skips a rebind. Anything that binds textures elsewhere must keep
// g_bound.texture true.
void BindTexture(GLuint name) {
    if (g_bound.texture == name) return;
    emscripten_glBindTexture(GL_TEXTURE_2D, name);
    g_bound.texture = name;
}

// The internal and external formats are the same, 3 or 4 bytes a texel, matching the byte count
// DeviceTexImage copies. With no pixels yet, nullptr allocates storage with no data.
void UploadImage(const TextureRecord& record) {
    BindTexture(record.name);
    const GLenum format = record.alpha ? GL_RGBA : GL_RGB;
    emscripten_glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), record.width, record.height, 0, format,
                            GL_UNSIGNED_BYTE, record.pixels.empty() ? nullptr : record.pixels.data());
}

// Any wrap mode other than GL_REPEAT becomes clamp to the edge.
void UploadParameters(const TextureRecord& record) {
    // GL_CLAMP has no WebGL form; with no border it samples as clamping to the edge does.
    const auto wrap = [](uint32_t mode) { return mode == GL_REPEAT ? GL_REPEAT : GL_CLAMP_TO_EDGE; };
    BindTexture(record.name);
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(record.parameters[0]));
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(record.parameters[1]));
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap(record.parameters[2]));
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap(record.parameters[3]));
}

// A shader or program that WebGL refuses: 0, and what WebGL said into `why`.
GLuint Compile(GLenum kind, const char* source, std::string* why) {
    // Errors are appended to why, so a failing vertex shader and a failing fragment shader are
    // both reported.
    const GLuint shader = emscripten_glCreateShader(kind);
    emscripten_glShaderSource(shader, 1, &source, nullptr);
    emscripten_glCompileShader(shader);
    GLint ok = 0;
    emscripten_glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // WebGL truncates the log to 1024 bytes, including its terminator.
        char log[1024] = "";
        emscripten_glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        *why += std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log;
        emscripten_glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The inverse transpose of the upper 3 x 3, which carries normals into eye space.
void NormalMatrix(const Mat4& m, float out[9]) {
    // Mat4 is column-major, so m[0], m[4] and m[8] form the first row. a to i are the upper 3 x 3
    // read row by row.
    const float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
    // A, B and C are the cofactors of the first row, and det expands along that row.
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float det = a * A + b * B + c * C;
    // A singular matrix gives s = 0 and an all-zero normal matrix, so every light adds only its
    // ambient term. For a uniform scale by 2: a = e = i = 2, A = 4 and det = 8, so n[0] = 4 / 8 =
    // 0.5.
    const float s   = det != 0 ? 1 / det : 0;
    // Column-major: the transpose of the inverse is the cofactor matrix over det.
    const float n[9] = {A * s, B * s, C * s, -(b * i - c * h) * s, (a * i - c * g) * s, -(a * h - b * g) * s,
                        (b * f - c * e) * s, -(a * f - c * d) * s, (a * e - b * d) * s};
    std::memcpy(out, n, sizeof n);
}

// This relies on GL's standard order from NEVER to ALWAYS, which kPasses copies: GL_GREATER gives
// 4, "c.a > uAlphaRef". A value outside that range gives 7, so every fragment passes.
int AlphaFuncIndex(uint32_t func) { return func >= GL_NEVER && func <= GL_ALWAYS ? static_cast<int>(func - GL_NEVER) : 7; }

// Anything not GL_REPLACE or decal, modulate included, gives 0.
int EnvModeIndex(uint32_t mode) {
    if (mode == GL_REPLACE) return 1;
    if (mode == kDecal) return 2;
    return 0;
}

// now holds -1, 0 or 1; a call with the same setting issues nothing.
void Toggle(GLenum cap, int& now, bool on) {
    if (now == static_cast<int>(on)) return;
    on ? emscripten_glEnable(cap) : emscripten_glDisable(cap);
    now = on;
}

// Only what the state uses is recorded. Lights count only when lighting is on, and the environment
// and alpha flag count only when textured, so unused settings never split programs.
Pipeline PipelineOf(const DrawState& s) {
    Pipeline p;
    if (s.lighting) {
        p.lighting      = true;
        p.colorMaterial = s.colorMaterial;
        for (int i = 0; i < kMaxLights; ++i)
            if (s.lights[i].enabled) p.lights |= 1u << i;
    }
    // The comma operator sets all three fields under the one condition.
    if (s.texture) p.textured = true, p.envMode = EnvModeIndex(s.envMode), p.hasAlpha = s.textureHasAlpha;
    if (s.alphaTest) p.alphaTest = true, p.alphaFunc = AlphaFuncIndex(s.alphaFunc);
    p.flat = s.flatShade;
    return p;
}

// #version must come first in GLSL, so it heads the defines, which precede both shader texts.
// LIGHTS expands to one Light call per enabled light, or to nothing. Lights 0x5 unrolls to
// Light(0, ...) and Light(2, ...).
Variant MakeVariant(const Pipeline& p) {
    const auto  flag = [](bool on) { return on ? "1" : "0"; };
    std::string lights;
    for (int i = 0; i < kMaxLights; ++i)
        if (p.lights & (1u << i))
            lights += "sum += Light(" + std::to_string(i) + ", eye, n, ambient.rgb, diffuse.rgb); ";
    // The table is indexed by Pipeline::alphaFunc, so its order must match AlphaFuncIndex.
    static const char* const kPasses[] = {"false", "c.a < uAlphaRef", "c.a == uAlphaRef", "c.a <= uAlphaRef",
                                          "c.a > uAlphaRef", "c.a != uAlphaRef", "c.a >= uAlphaRef", "true"};
    const std::string defines = std::string("#version 300 es\n") + "#define LIGHTING " + flag(p.lighting) +
                                "\n#define COLOR_MATERIAL " + flag(p.colorMaterial) + "\n#define LIGHTS " + lights +
                                "\n#define TEXTURED " + flag(p.textured) + "\n#define ENV_MODE " +
                                std::to_string(p.envMode) + "\n#define HAS_ALPHA " + (p.hasAlpha ? "true" : "false") +
                                "\n#define ALPHA_TEST " + flag(p.alphaTest) + "\n#define ALPHA_PASSES " +
                                kPasses[p.alphaFunc] + "\n#define FLAT " + flag(p.flat) + "\n";
    Variant      v;
    std::string  why;
    // The concatenated string lives until the end of the full expression, so c_str stays valid
    // throughout Compile.
    const GLuint vs = Compile(GL_VERTEX_SHADER, (defines + kVertexShader).c_str(), &why);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, (defines + kFragmentShader).c_str(), &why);
    GLuint       program = 0;
    if (vs && fs) {
        program = emscripten_glCreateProgram();
        emscripten_glAttachShader(program, vs);
        emscripten_glAttachShader(program, fs);
        emscripten_glLinkProgram(program);
        GLint ok = 0;
        emscripten_glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[1024] = "";
            emscripten_glGetProgramInfoLog(program, sizeof log, nullptr, log);
            why += std::string("link: ") + log;
            emscripten_glDeleteProgram(program);
            program = 0;
        }
    }
    // The shaders are deleted once linked or refused; a linked program keeps them until it is
    // itself deleted.
    if (vs) emscripten_glDeleteShader(vs);
    if (fs) emscripten_glDeleteShader(fs);
    // The failed state stays cached with no program, and its batches are left out: the
    // console hears of it once, with the state, so that the missing parts can be told.
    if (!program) {
        std::fprintf(stderr,
                     "island: WebGL refused the shader for the state {lighting %d, colour material %d, lights %#x, "
                     "textured %d, alpha %d, environment %d, alpha test %d, function %d, flat %d}; what it draws is "
                     "left out. %s\n",
                     p.lighting, p.colorMaterial, p.lights, p.textured, p.hasAlpha, p.envMode, p.alphaTest,
                     p.alphaFunc, p.flat, why.c_str());
        // The Variant is returned with program 0, which VariantFor caches as the refusal.
        return v;
    }
    // A uniform compiled out of this variant gets location -1, and WebGL ignores uniform calls at
    // -1, so Apply needs no checks.
    const auto at = [program](const char* name) { return emscripten_glGetUniformLocation(program, name); };
    v.program = program;
    v.modelView = at("uModelView"), v.projection = at("uProjection"), v.textureMatrix = at("uTextureMatrix");
    v.normalMatrix = at("uNormalMatrix"), v.sceneAmbient = at("uSceneAmbient");
    v.materialAmbient = at("uMaterialAmbient"), v.materialDiffuse = at("uMaterialDiffuse");
    v.lightAmbient = at("uLightAmbient"), v.lightDiffuse = at("uLightDiffuse"), v.lightPosition = at("uLightPosition");
    v.alphaRef = at("uAlphaRef");
    // glUniform1i acts on the program in use, so the program is bound first and g_bound records it
    // to spare Apply a rebind. The sampler is set to unit 0 once, as nothing in this file selects
    // another unit.
    emscripten_glUseProgram(program);
    g_bound.program = program;
    emscripten_glUniform1i(at("uTexture"), 0);
    return v;
}

// try_emplace builds the Variant once per pipeline. A refused pipeline stays cached and is not
// tried again until DeviceStart clears the map.
Variant* VariantFor(const DrawState& s) {
    const auto [it, made] = g_variants.try_emplace(PipelineOf(s));
    if (made) it->second = MakeVariant(it->first);
    return it->second.program ? &it->second : nullptr;
}

// Copies `now` over `last` and says whether it differed, or whether nothing was sent yet.
template <size_t N>
bool Changed(float (&last)[N], const float* now, bool first) {
    // The memcmp and memcpy span the whole destination array, so now must hold at least N floats.
    if (!first && std::memcmp(last, now, sizeof last) == 0) return false;
    std::memcpy(last, now, sizeof last);
    return true;
}

// The program is bound first because every uniform call that follows goes to the program in use.
void Apply(Variant& v, const DrawState& s) {
    if (g_bound.program != v.program) {
        emscripten_glUseProgram(v.program);
        g_bound.program = v.program;
    }
    Values&    was   = v.sent;
    const bool first = !v.sentAny;
    v.sentAny        = true;
    // The normal matrix is derived from the model-view, so it is recomputed only when the
    // model-view changed.
    if (Changed(was.modelView, s.modelView.data(), first)) {
        emscripten_glUniformMatrix4fv(v.modelView, 1, GL_FALSE, was.modelView);
        float normal[9];
        NormalMatrix(s.modelView, normal);
        if (Changed(was.normalMatrix, normal, first)) emscripten_glUniformMatrix3fv(v.normalMatrix, 1, GL_FALSE, normal);
    }
    if (Changed(was.projection, s.projection.data(), first))
        emscripten_glUniformMatrix4fv(v.projection, 1, GL_FALSE, was.projection);
    // The texture matrix is checked only for textured states; an untextured pipeline compiles it
    // out. Because textured is part of the key, a program never mixes the two.
    if (s.texture && Changed(was.textureMatrix, s.textureMatrix.data(), first))
        emscripten_glUniformMatrix4fv(v.textureMatrix, 1, GL_FALSE, was.textureMatrix);
    if (s.lighting) {
        // Each light packs to four floats so that the arrays match the vec4[8] uniforms. Disabled
        // lights are sent too; the unrolled shader reads only the enabled ones.
        float ambient[kMaxLights * 4], diffuse[kMaxLights * 4], position[kMaxLights * 4];
        for (int i = 0; i < kMaxLights; ++i) {
            std::memcpy(&ambient[i * 4], s.lights[i].ambient, sizeof s.lights[i].ambient);
            std::memcpy(&diffuse[i * 4], s.lights[i].diffuse, sizeof s.lights[i].diffuse);
            std::memcpy(&position[i * 4], s.lights[i].position, sizeof s.lights[i].position);
        }
        if (Changed(was.sceneAmbient, s.sceneAmbient, first)) emscripten_glUniform4fv(v.sceneAmbient, 1, was.sceneAmbient);
        if (Changed(was.materialAmbient, s.materialAmbient, first))
            emscripten_glUniform4fv(v.materialAmbient, 1, was.materialAmbient);
        if (Changed(was.materialDiffuse, s.materialDiffuse, first))
            emscripten_glUniform4fv(v.materialDiffuse, 1, was.materialDiffuse);
        if (Changed(was.lightAmbient, ambient, first)) emscripten_glUniform4fv(v.lightAmbient, kMaxLights, ambient);
        if (Changed(was.lightDiffuse, diffuse, first)) emscripten_glUniform4fv(v.lightDiffuse, kMaxLights, diffuse);
        if (Changed(was.lightPosition, position, first)) emscripten_glUniform4fv(v.lightPosition, kMaxLights, position);
    }
    // The reference goes to WebGL only for alpha-tested states, the only ones whose program has
    // uAlphaRef.
    if (s.alphaTest && Changed(was.alphaRef, &s.alphaRef, first)) emscripten_glUniform1f(v.alphaRef, s.alphaRef);
    // The handle is mapped to its WebGL name on each draw; the cache in BindTexture skips an
    // unchanged bind.
    if (s.texture) BindTexture(TextureName(s.texture));
    Toggle(GL_CULL_FACE, g_bound.cullFace, s.cullFace);
    // The cull mode and front face are sent only while culling is on. g_bound keeps the last sent
    // pair, so turning culling back on with the same pair sends nothing.
    if (s.cullFace && (g_bound.cullMode != s.cullMode || g_bound.frontFace != s.frontFace)) {
        emscripten_glCullFace(g_bound.cullMode = s.cullMode);
        emscripten_glFrontFace(g_bound.frontFace = s.frontFace);
    }
    Toggle(GL_DEPTH_TEST, g_bound.depthTest, s.depthTest);
    if (s.depthTest && g_bound.depthFunc != s.depthFunc) emscripten_glDepthFunc(g_bound.depthFunc = s.depthFunc);
    Toggle(GL_BLEND, g_bound.blend, s.blend);
    // The blend function follows the same rule: it is sent only while blending is on and only when
    // it changed.
    if (s.blend && (g_bound.blendSrc != s.blendSrc || g_bound.blendDst != s.blendDst)) {
        g_bound.blendSrc = s.blendSrc, g_bound.blendDst = s.blendDst;
        emscripten_glBlendFunc(s.blendSrc, s.blendDst);
    }
}

// A carried attribute reads from the bound buffer at offset, one Vertex apart. Otherwise the array
// is disabled and a constant is set, with its missing components filled from {0, 0, 0, 1}. A
// size-3 normal becomes {nx, ny, nz, 1}.
void Point(Attribute attribute, int size, size_t offset, bool carried, const float* constant) {
    if (carried) {
        emscripten_glEnableVertexAttribArray(attribute);
        emscripten_glVertexAttribPointer(attribute, size, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                         reinterpret_cast<const void*>(offset));
        return;
    }
    emscripten_glDisableVertexAttribArray(attribute);
    float v[4] = {0, 0, 0, 1};
    std::memcpy(v, constant, static_cast<size_t>(size) * sizeof(float));
    emscripten_glVertexAttrib4fv(attribute, v);
}

// A count of 0 returns before VariantFor, so an empty draw never compiles a program. A refused
// state draws nothing.
void Draw(const DrawState& s, uint32_t mode, GLuint buffer, size_t first, size_t count, uint32_t carries,
          const Constants& c) {
    Variant* variant = count ? VariantFor(s) : nullptr;
    if (!variant) return;
    Apply(*variant, s);
    // glVertexAttribPointer records the buffer bound at that moment, so the bind must come before
    // the Point calls.
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, buffer);
    Point(kPosition, 4, offsetof(Vertex, position), true, nullptr);
    Point(kNormal, 3, offsetof(Vertex, normal), carries & kCarriesNormal, c.normal);
    Point(kColor, 4, offsetof(Vertex, color), carries & kCarriesColor, c.color);
    Point(kTexCoord, 4, offsetof(Vertex, texCoord), carries & kCarriesTexCoord, c.texCoord);
    emscripten_glDrawArrays(mode, static_cast<GLint>(first), static_cast<GLsizei>(count));
}

}  // namespace

// DeviceStart is a no-op once started. It clears the cache and g_bound because, after the context
// is lost, the old programs and bindings no longer exist.
bool DeviceStart() {
    if (g_started) return true;
    g_variants.clear();
    g_bound = Bound{};
    // WebGL must take the shaders: the plainest state's program is made now.
    if (!VariantFor(DrawState{})) return false;
    emscripten_glGenBuffers(1, &g_stream);
    // The front hands over tightly packed rows.
    emscripten_glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g_started = true;
    return true;
}

// The vertices are copied into the record so that DeviceRestore can upload them again.
uint32_t DeviceUploadVertices(const std::vector<Vertex>& vertices) {
    BufferRecord& record = g_buffers[g_nextHandle];
    record.vertices      = vertices;
    UploadBuffer(record);
    return g_nextHandle++;
}

// An unknown handle is ignored; the WebGL buffer and the kept copy go together.
void DeviceDeleteVertices(uint32_t buffer) {
    const auto it = g_buffers.find(buffer);
    if (it == g_buffers.end()) return;
    emscripten_glDeleteBuffers(1, &it->second.name);
    g_buffers.erase(it);
}

// A handle with no record draws nothing.
void DeviceDrawBuffer(const DrawState& state, uint32_t mode, uint32_t buffer, size_t first, size_t count,
                      uint32_t carries, const Constants& constants) {
    const auto it = g_buffers.find(buffer);
    if (it != g_buffers.end()) Draw(state, mode, it->second.name, first, count, carries, constants);
}

// Every call refills the shared stream buffer. All attributes are carried, so the empty Constants
// go unread.
void DeviceDrawVertices(const DrawState& state, uint32_t mode, const Vertex* vertices, size_t count) {
    if (!g_started || count == 0) return;
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, g_stream);
    emscripten_glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(Vertex)), vertices,
                            GL_STREAM_DRAW);
    Draw(state, mode, g_stream, 0, count, kCarriesNormal | kCarriesColor | kCarriesTexCoord, Constants{});
}

// The record starts with no image and the default parameters; the texture is named but not bound
// or given storage until DeviceTexImage.
uint32_t DeviceCreateTexture() {
    TextureRecord& record = g_textures[g_nextHandle];
    emscripten_glGenTextures(1, &record.name);
    return g_nextHandle++;
}

void DeviceDeleteTexture(uint32_t texture) {
    const auto it = g_textures.find(texture);
    if (it == g_textures.end()) return;
    emscripten_glDeleteTextures(1, &it->second.name);
    if (g_bound.texture == it->second.name) g_bound.texture = 0;   // WebGL unbinds it
    g_textures.erase(it);
}

// pixels must hold width times height texels of 3 or 4 bytes, tightly packed. An unknown handle is
// ignored.
void DeviceTexImage(uint32_t texture, int width, int height, bool alpha, const uint8_t* pixels) {
    const auto it = g_textures.find(texture);
    if (it == g_textures.end()) return;
    TextureRecord& record = it->second;
    record.width = width, record.height = height, record.alpha = alpha;
    record.pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * (alpha ? 4 : 3));
    UploadImage(record);
}

void DeviceTexParameters(uint32_t texture, uint32_t minFilter, uint32_t magFilter, uint32_t wrapS, uint32_t wrapT) {
    const auto it = g_textures.find(texture);
    if (it == g_textures.end()) return;
    // The order here sets the parameters array that UploadParameters reads.
    std::copy_n(std::initializer_list<uint32_t>{minFilter, magFilter, wrapS, wrapT}.begin(), 4, it->second.parameters);
    UploadParameters(it->second);
}

namespace {

// The program's window and viewport, and the drawing buffer they are scaled onto.
struct Scaling {
    // client is the program's window size, in the units that viewport uses.
    int client[2]   = {0, 0};
    int viewport[4] = {0, 0, 0, 0};
    // buffer is the drawing buffer's size in pixels, as DeviceClear last read it.
    int buffer[2]   = {0, 0};
} scaling;

// The window is made before its context, and keeps its size across contexts.
void ApplyViewport() {
    // With no context the values are only kept; DeviceRestore applies them later.
    if (!emscripten_webgl_get_current_context()) return;
    const Scaling& s  = scaling;
    // A zero client size leaves the scale at 1.
    const double   sx = s.client[0] > 0 ? double(s.buffer[0]) / s.client[0] : 1;
    const double   sy = s.client[1] > 0 ? double(s.buffer[1]) / s.client[1] : 1;
    // For a client of 800 x 600 over a 1600 x 1200 buffer, sx = 2, so viewport (0, 0, 800, 600)
    // becomes (0, 0, 1600, 1200).
    const auto     at = [](int v, double scale) { return static_cast<GLint>(std::lround(v * scale)); };
    emscripten_glViewport(at(s.viewport[0], sx), at(s.viewport[1], sy), at(s.viewport[2], sx), at(s.viewport[3], sy));
}

}  // namespace

// The size is kept even with no context, so a later context gets it.
void SetClientSize(int width, int height) {
    scaling.client[0] = width;
    scaling.client[1] = height;
    ApplyViewport();
}

void DeviceViewport(int x, int y, int width, int height) {
    scaling.viewport[0] = x, scaling.viewport[1] = y, scaling.viewport[2] = width, scaling.viewport[3] = height;
    ApplyViewport();
}

// DeviceStart runs first to reset the program cache, g_bound and the stream buffer, and only then
// is each buffer and texture given a new name and refilled from its record. The viewport comes
// last because it needs the new context.
void DeviceRestore() {
    g_started = false;
    if (!DeviceStart()) return;
    for (auto& [handle, record] : g_buffers) UploadBuffer(record);
    for (auto& [handle, record] : g_textures) {
        emscripten_glGenTextures(1, &record.name);
        UploadImage(record);
        UploadParameters(record);
    }
    ApplyViewport();
}

// The drawing buffer size is read at every clear, so a resized canvas rescales the viewport before
// the frame draws.
void DeviceClear(uint32_t mask, const float color[4], float depth) {
    int width = 0, height = 0;
    emscripten_webgl_get_drawing_buffer_size(emscripten_webgl_get_current_context(), &width, &height);
    if (width != scaling.buffer[0] || height != scaling.buffer[1]) {
        scaling.buffer[0] = width, scaling.buffer[1] = height;
        ApplyViewport();
    }
    emscripten_glClearColor(color[0], color[1], color[2], color[3]);
    emscripten_glClearDepthf(depth);
    emscripten_glClear(mask);
}

void DeviceDrawBitmap(int x, int y, int width, int height, const uint8_t* coverage, const float color[4]) {
    // The texels are white, with alpha 255 where coverage is nonzero and 0 elsewhere. Modulating
    // by the vertex colour gives that colour, and the GREATER alpha test drops the uncovered
    // texels.
    std::vector<uint8_t> texels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 255);
    for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); ++i)
        texels[i * 4 + 3] = coverage[i] ? 255 : 0;
    // A texture is made for each call and deleted once drawn.
    const GLuint texture = DeviceCreateTexture();
    DeviceTexImage(texture, width, height, true, texels.data());
    DeviceTexParameters(texture, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    const int* viewport = scaling.viewport;
    DrawState  s;
    // The projection maps window x from viewport[0] to viewport[0] + viewport[2] onto -1 to 1. For
    // viewport (0, 0, 640, 480), x = 640 gives 2 * 640 / 640 - 1 = 1.
    s.modelView = s.textureMatrix = Identity();
    // Window coordinates to clip space, over the viewport.
    s.projection      = {2.0f / static_cast<float>(viewport[2]), 0, 0, 0, 0, 2.0f / static_cast<float>(viewport[3]), 0, 0,
                         0, 0, 1, 0, -1 - 2.0f * static_cast<float>(viewport[0]) / static_cast<float>(viewport[2]),
                         -1 - 2.0f * static_cast<float>(viewport[1]) / static_cast<float>(viewport[3]), 0, 1};
    s.texture         = texture;
    s.textureHasAlpha = true;
    s.envMode         = kModulate;
    s.alphaTest       = true;
    s.alphaFunc       = GL_GREATER;
    const float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
    const float x1 = x0 + static_cast<float>(width), y1 = y0 + static_cast<float>(height);
    // Two triangles cover the rectangle, with texture coordinates running 0 to 1 across it.
    const float corners[6][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x0, y0, 0, 0}, {x1, y1, 1, 1}, {x0, y1, 0, 1}};
    Vertex      quad[6];
    for (int i = 0; i < 6; ++i) {
        quad[i] = Vertex{{corners[i][0], corners[i][1], 0, 1}, {0, 0, 1}, {color[0], color[1], color[2], color[3]},
                         {corners[i][2], corners[i][3], 0, 1}};
    }
    DeviceDrawVertices(s, GL_TRIANGLES, quad, 6);
    // Deletion follows the draw; it also clears g_bound.texture, since WebGL unbinds the texture.
    DeviceDeleteTexture(texture);
}

}  // namespace webgl
