// lists.cpp — primitives and display lists of the web GL layer.
//
// A primitive's vertices are drawn at glEnd, or, in a list being compiled, kept with
// the list's other vertices, which go up to the device as one buffer at glEndList.
// Everything else a list holds is a recorded call, run again each time the list is
// called: state the list does not set is taken as it is then, and a nested
// glCallList finds its list by name when it runs, as GL 1.1 has it. Quads and polygons
// become triangles, which WebGL draws.
#include <cmath>
#include <cstring>

#include "platform/web/gl/front.h"

namespace webgl {

namespace {

// Deepest chain of glCallList one call may run. A list that calls itself, directly or through
// other lists, stops there instead of recursing without end.
constexpr int kMaxListNesting = 64;

// A compiled primitive as glEnd records it. first and count locate its vertices in the list's
// vertex buffer. final holds the attributes the primitive left current, and only the bits in
// setMask are restored from it after drawing.
struct RecordedPrimitive {
    GLenum               mode;
    size_t               first;
    size_t               count;
    uint32_t             carries;    // set before the first vertex: every vertex has its own
    bool                 mixed;      // set partway: some vertices inherit, some do not
    std::vector<uint8_t> inherits;   // per vertex, where mixed
    uint32_t             setMask;
    Attributes           final;
};

// Notes that an attribute was set inside the open primitive, so later vertices keep their own
// value for it and glEnd leaves that value current.
void Mark(uint32_t bit) { F().primitive.setMask |= bit; }

// Leaves the current attributes as the recorded primitive left them. Only those it set between
// glBegin and glEnd change; the rest stay as they were when the list ran.
void ApplyFinal(uint32_t setMask, const Attributes& final) {
    Attributes& current = F().attributes;
    if (setMask & kCarriesNormal) std::memcpy(current.normal, final.normal, sizeof current.normal);
    if (setMask & kCarriesColor) std::memcpy(current.color, final.color, sizeof current.color);
    if (setMask & kCarriesTexCoord) std::memcpy(current.texCoord, final.texCoord, sizeof current.texCoord);
}

// Overwrites each attribute the vertex inherits with the value current at draw time, replacing
// what was copied into it at compile time.
void Inherit(Vertex* v, uint8_t inherits) {
    const Attributes& current = F().attributes;
    if (inherits & kCarriesNormal) std::memcpy(v->normal, current.normal, sizeof v->normal);
    if (inherits & kCarriesColor) std::memcpy(v->color, current.color, sizeof v->color);
    if (inherits & kCarriesTexCoord) std::memcpy(v->texCoord, current.texCoord, sizeof v->texCoord);
}

// Draws a recorded primitive in the state current now. When no vertex is mixed, the uploaded
// buffer is drawn and the current attributes go beside it as constants. Otherwise a copy of the
// vertices is patched one by one and drawn from memory.
void RunPrimitive(const DisplayList& list, const RecordedPrimitive& p) {
    const DrawState state = CurrentDrawState();
    if (p.mixed) {
        std::vector<Vertex> vertices(list.vertices.begin() + static_cast<long>(p.first),
                                     list.vertices.begin() + static_cast<long>(p.first + p.count));
        for (size_t i = 0; i < vertices.size(); ++i) Inherit(&vertices[i], p.inherits[i]);
        DeviceDrawVertices(state, p.mode, vertices.data(), vertices.size());
    } else {
        Constants c;
        const Attributes& current = F().attributes;
        std::memcpy(c.normal, current.normal, sizeof c.normal);
        std::memcpy(c.color, current.color, sizeof c.color);
        std::memcpy(c.texCoord, current.texCoord, sizeof c.texCoord);
        DeviceDrawBuffer(state, p.mode, list.buffer, p.first, p.count, p.carries, c);
    }
    // Comes after drawing, so the inherited attributes above read the values current before the
    // list's own settings are applied.
    ApplyFinal(p.setMask, p.final);
}

// Quads, quad strips and polygons as the triangle modes WebGL has.
void ToTriangleModes(OpenPrimitive* p) {
    // A quad strip's vertices already run in a triangle strip's order, and a polygon's in a fan's
    // around its first vertex, so only the mode changes.
    if (p->mode == GL_QUAD_STRIP) p->mode = GL_TRIANGLE_STRIP;
    if (p->mode == GL_POLYGON) p->mode = GL_TRIANGLE_FAN;
    if (p->mode != GL_QUADS) return;
    std::vector<Vertex>  vertices;
    std::vector<uint8_t> inherits;
    // Each quad at q gives triangles (q, q+1, q+2) and (q, q+2, q+3), and each vertex brings its
    // inherits mask with it. Vertices short of a full quad are dropped, so six vertices give one
    // quad's six triangle corners.
    for (size_t q = 0; q + 3 < p->vertices.size(); q += 4)
        for (const size_t corner : {0, 1, 2, 0, 2, 3}) {
            vertices.push_back(p->vertices[q + corner]);
            inherits.push_back(p->inherits[q + corner]);
        }
    p->vertices = std::move(vertices);
    p->inherits = std::move(inherits);
    p->mode     = GL_TRIANGLES;
}

// Finds the list by name at the moment it runs, so a list compiled again later is what its callers
// then run. An unknown name, or a call deeper than kMaxListNesting, does nothing and sets no
// error.
void Call(GLuint name) {
    Front& f = F();
    if (f.callDepth >= kMaxListNesting) return;
    const auto it = f.lists.find(name);
    if (it == f.lists.end()) return;
    ++f.callDepth;
    for (const ListOp& op : it->second.ops) op(it->second);
    --f.callDepth;
}

// The bitmap's bits as GL unpacks them, one byte per pixel, rows bottom first.
std::vector<uint8_t> UnpackBitmap(int width, int height, const GLubyte* bits) {
    const PixelStore&    store = F().unpack;
    std::vector<uint8_t> coverage(static_cast<size_t>(width) * static_cast<size_t>(height));
    // With no bits the bitmap keeps its size but every pixel is zero, so nothing is drawn.
    if (!bits) return coverage;
    const size_t rowBits  = static_cast<size_t>(store.rowLength > 0 ? store.rowLength : width);
    const size_t align    = static_cast<size_t>(store.alignment);
    // Each source row starts on an alignment boundary. A 10-pixel row at alignment 4 needs 2
    // bytes, rounded up to 4.
    const size_t rowBytes = ((rowBits + 7) / 8 + align - 1) / align * align;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t bit  = static_cast<size_t>(store.skipPixels) + static_cast<size_t>(x);
            const size_t byte = (static_cast<size_t>(store.skipRows) + static_cast<size_t>(y)) * rowBytes + bit / 8;
            // By default the first pixel is the byte's highest bit; GL_UNPACK_LSB_FIRST takes the
            // lowest bit first.
            const int    shift = store.lsbFirst ? static_cast<int>(bit % 8) : 7 - static_cast<int>(bit % 8);
            coverage[static_cast<size_t>(y) * width + x] = (bits[byte] >> shift) & 1;
        }
    return coverage;
}

}  // namespace

// Without a current context the call is refused silently, with no error kept.
bool MayCall() {
    if (!F().current) return false;
    if (F().inBegin) {
        SetError(GL_INVALID_OPERATION);
        return false;
    }
    return true;
}

// Also abandons any list being compiled, so a later glEndList sets GL_INVALID_OPERATION.
void DeleteAllLists() {
    Front& f = F();
    for (const auto& [name, list] : f.lists)
        if (list.buffer) DeviceDeleteVertices(list.buffer);
    f.lists.clear();
    f.building  = DisplayList{};
    f.compiling = 0;
}

}  // namespace webgl

using namespace webgl;

extern "C" {

// The modes GL_POINTS to GL_POLYGON are consecutive values starting at zero, so one comparison
// rejects the rest. The primitive starts from a copy of the current attributes. Its own glColor,
// glNormal and glTexCoord change that copy and leave the current ones alone until glEnd.
void glBegin(GLenum mode) {
    if (!MayCall()) return;
    if (mode > GL_POLYGON) return SetError(GL_INVALID_ENUM);
    Front& f     = F();
    f.inBegin    = true;
    f.primitive  = OpenPrimitive{};
    f.primitive.mode    = mode;
    f.primitive.running = f.attributes;
}

// Checks current itself rather than calling MayCall, which would refuse the call because a
// primitive is open.
void glEnd() {
    Front& f = F();
    if (!f.current) return;
    if (!f.inBegin) return SetError(GL_INVALID_OPERATION);
    f.inBegin        = false;
    OpenPrimitive& p = f.primitive;
    ToTriangleModes(&p);
    // carries gets the attributes no vertex inherits, and mixed marks a primitive where some
    // vertices inherit an attribute that others do not. A glColor before the first vertex gives
    // every vertex mask 5 (normal and texture), so carries is colour and the buffer draws. A
    // glColor after the first vertex gives masks 7 then 5, which is mixed, so the per-vertex masks
    // are kept.
    if (f.compiling) {
        RecordedPrimitive r{p.mode, f.building.vertices.size(), p.vertices.size(), 0, false, {}, p.setMask, p.running};
        uint8_t always = 0xFF, ever = 0;
        for (const uint8_t inherits : p.inherits) always &= inherits, ever |= inherits;
        // An empty primitive would leave always at 0xFF. Zero makes it equal to ever, so the
        // primitive is not counted as mixed.
        if (p.inherits.empty()) always = 0;
        r.carries = ~ever & (kCarriesNormal | kCarriesColor | kCarriesTexCoord);
        r.mixed   = ever != always;
        if (r.mixed) r.inherits = p.inherits;
        // first was taken before this append, so it is the primitive's offset in the list's
        // buffer.
        f.building.vertices.insert(f.building.vertices.end(), p.vertices.begin(), p.vertices.end());
        f.building.ops.push_back([r](const DisplayList& list) { RunPrimitive(list, r); });
        if (f.compileMode == GL_COMPILE) return;
    }
    // Drawn now, the vertices already hold what was current as each one came.
    DeviceDrawVertices(CurrentDrawState(), p.mode, p.vertices.data(), p.vertices.size());
    // The last values the primitive set stay current after glEnd.
    f.attributes = p.running;
}

// Outside glBegin and glEnd a vertex is ignored with no error. Each vertex copies the primitive's
// running attributes and marks as inherited those not yet set inside it.
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    Front& f = F();
    if (!f.current || !f.inBegin) return;
    OpenPrimitive& p = f.primitive;
    Vertex         v{{x, y, z, 1}, {}, {}, {}};
    std::memcpy(v.normal, p.running.normal, sizeof v.normal);
    std::memcpy(v.color, p.running.color, sizeof v.color);
    std::memcpy(v.texCoord, p.running.texCoord, sizeof v.texCoord);
    p.vertices.push_back(v);
    p.inherits.push_back(static_cast<uint8_t>(~p.setMask & (kCarriesNormal | kCarriesColor | kCarriesTexCoord)));
}

// Inside a primitive only its running normal changes, and the mark makes later vertices keep it.
// Outside, the change is an ordinary call, run or recorded as the list's mode says.
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    const float n[3] = {x, y, z};
    if (F().current && F().inBegin) {
        std::memcpy(F().primitive.running.normal, n, sizeof n);
        return Mark(kCarriesNormal);
    }
    Do([x, y, z](const DisplayList&) {
        const float v[3] = {x, y, z};
        std::memcpy(F().attributes.normal, v, sizeof v);
    });
}

// Works as glNormal3f does, for the colour.
void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    const float c[4] = {red, green, blue, alpha};
    if (F().current && F().inBegin) {
        std::memcpy(F().primitive.running.color, c, sizeof c);
        return Mark(kCarriesColor);
    }
    Do([red, green, blue, alpha](const DisplayList&) {
        const float v[4] = {red, green, blue, alpha};
        std::memcpy(F().attributes.color, v, sizeof v);
    });
}

void glColor3f(GLfloat red, GLfloat green, GLfloat blue) { glColor4f(red, green, blue, 1.0f); }

// Sets s and t with r 0 and q 1, the same inside a primitive and out.
void glTexCoord2f(GLfloat s, GLfloat t) {
    const float st[4] = {s, t, 0, 1};
    if (F().current && F().inBegin) {
        std::memcpy(F().primitive.running.texCoord, st, sizeof st);
        return Mark(kCarriesTexCoord);
    }
    Do([s, t](const DisplayList&) {
        const float v[4] = {s, t, 0, 1};
        std::memcpy(F().attributes.texCoord, v, sizeof v);
    });
}

// Reserves range consecutive names by adding an empty list for each. A range of zero, or one that
// would pass the largest name, returns 0 with no error. With nextList 5 and range 3, names 5, 6
// and 7 are made and nextList becomes 8.
GLuint glGenLists(GLsizei range) {
    if (!MayCall()) return 0;
    if (range < 0) {
        SetError(GL_INVALID_VALUE);
        return 0;
    }
    Front& f = F();
    if (range == 0 || f.nextList > 0xFFFFFFFFu - static_cast<GLuint>(range)) return 0;
    const GLuint first = f.nextList;
    for (GLsizei i = 0; i < range; ++i) f.lists[first + static_cast<GLuint>(i)];
    f.nextList += static_cast<GLuint>(range);
    return first;
}

// The list is built apart and replaces the named one only at glEndList, so calls to the old list
// made while compiling still find the old list.
void glNewList(GLuint list, GLenum mode) {
    if (!MayCall()) return;
    Front& f = F();
    if (list == 0) return SetError(GL_INVALID_VALUE);
    if (mode != GL_COMPILE && mode != GL_COMPILE_AND_EXECUTE) return SetError(GL_INVALID_ENUM);
    if (f.compiling) return SetError(GL_INVALID_OPERATION);
    f.compiling   = list;
    f.compileMode = mode;
    f.building    = DisplayList{};
}

void glEndList() {
    if (!MayCall()) return;
    Front& f = F();
    if (!f.compiling) return SetError(GL_INVALID_OPERATION);
    // The vertices go up to the device once, here. The list keeps its own copy as well, which
    // mixed primitives patch and draw from memory.
    if (!f.building.vertices.empty()) f.building.buffer = DeviceUploadVertices(f.building.vertices);
    DisplayList& slot = f.lists[f.compiling];
    // Compiling over an old name frees that list's buffer before the new list takes the slot.
    if (slot.buffer) DeviceDeleteVertices(slot.buffer);
    slot = std::move(f.building);
    // A name the program chose itself, not one from glGenLists, still moves nextList past it, so
    // glGenLists does not hand it out later.
    if (f.nextList <= f.compiling) f.nextList = f.compiling + 1;
    f.building  = DisplayList{};
    f.compiling = 0;
}

// Recorded as a call by name, which is looked up only when the op runs.
void glCallList(GLuint list) {
    Do([list](const DisplayList&) { Call(list); });
}

// Negative sizes are an error. Zero sizes still run the op, which moves the raster position
// without drawing.
void glBitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove, GLfloat ymove,
              const GLubyte* bitmap) {
    if (!MayCall()) return;
    if (width < 0 || height < 0) return SetError(GL_INVALID_VALUE);
    // The bits are unpacked when the call is made, even into a list.
    const std::vector<uint8_t> coverage = UnpackBitmap(width, height, bitmap);
    // The lambda holds its own copy of the coverage. The lower left is the raster position less
    // the origin, rounded down: raster x 10.5 with xorig 2 gives 8.
    Do([=](const DisplayList&) {
        Front& f = F();
        if (width > 0 && height > 0)
            DeviceDrawBitmap(static_cast<int>(std::floor(f.rasterPos[0] - xorig)),
                             static_cast<int>(std::floor(f.rasterPos[1] - yorig)), width, height, coverage.data(),
                             f.rasterColor);
        f.rasterPos[0] += xmove;
        f.rasterPos[1] += ymove;
    });
}

}  // extern "C"
