// The web GL layer's front over a device that records what it is asked to draw: display
// lists as GL 1.1 runs them, and the calls it refuses.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "platform/web/gl/front.h"

namespace webgl {
namespace {

struct Draw {
    DrawState           state;
    GLenum              mode;
    uint32_t            carries;   // from the list's buffer; the rest from constants
    Constants           constants;
    std::vector<Vertex> vertices;
};

std::vector<Draw>                          g_draws;
std::map<uint32_t, std::vector<Vertex>>    g_buffers;
uint32_t                                   g_nextBuffer = 1;

}  // namespace

uint32_t DeviceUploadVertices(const std::vector<Vertex>& vertices) {
    g_buffers[g_nextBuffer] = vertices;
    return g_nextBuffer++;
}
void DeviceDeleteVertices(uint32_t buffer) { g_buffers.erase(buffer); }
void DeviceDrawBuffer(const DrawState& state, uint32_t mode, uint32_t buffer, size_t first, size_t count,
                      uint32_t carries, const Constants& constants) {
    const std::vector<Vertex>& all = g_buffers.at(buffer);
    g_draws.push_back({state, mode, carries, constants,
                       {all.begin() + static_cast<long>(first), all.begin() + static_cast<long>(first + count)}});
}
void DeviceDrawVertices(const DrawState& state, uint32_t mode, const Vertex* vertices, size_t count) {
    g_draws.push_back({state, mode, kCarriesNormal | kCarriesColor | kCarriesTexCoord, {}, {vertices, vertices + count}});
}
uint32_t DeviceCreateTexture() { return 1; }
void     DeviceDeleteTexture(uint32_t) {}
void     DeviceTexImage(uint32_t, int, int, bool, const uint8_t*) {}
void     DeviceTexParameters(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void     DeviceViewport(int, int, int, int) {}
void     DeviceClear(uint32_t, const float*, float) {}
void     DeviceDrawBitmap(int, int, int, int, const uint8_t*, const float*) {}

namespace {

// The colour a recorded vertex is drawn with.
std::vector<float> ColorOf(const Draw& d, size_t i) {
    const float* c = (d.carries & kCarriesColor) ? d.vertices[i].color : d.constants.color;
    return {c[0], c[1], c[2], c[3]};
}

class WebGlFront : public testing::Test {
protected:
    void SetUp() override {
        SetCurrent(true);
        ResetContext();
        g_draws.clear();
    }
    void TearDown() override { EXPECT_EQ(glGetError(), GL_NO_ERROR); }
};

TEST_F(WebGlFront, AListTakesWhenItRunsWhatItDoesNotSetAndLeavesWhatItSets) {
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glEnable(GL_BLEND);
    glBegin(GL_QUADS);   // no colour of its own: the one current at the call
    for (int i = 0; i < 4; ++i) glVertex3f(static_cast<float>(i & 1), static_cast<float>(i >> 1), 0);
    glEnd();
    glBegin(GL_TRIANGLES);   // a colour from its second vertex on
    glVertex3f(0, 0, 0);
    glColor3f(0, 1, 0);
    glVertex3f(1, 0, 0);
    glVertex3f(0, 1, 0);
    glEnd();
    glEndList();
    EXPECT_TRUE(g_draws.empty());
    EXPECT_FALSE(CurrentDrawState().blend);

    glColor4f(1, 0, 0, 0.5f);
    glDepthFunc(GL_LEQUAL);
    glCallList(list);
    ASSERT_EQ(g_draws.size(), 2u);
    const Draw& quad = g_draws[0];
    EXPECT_EQ(quad.mode, static_cast<GLenum>(GL_TRIANGLES));
    ASSERT_EQ(quad.vertices.size(), 6u);
    EXPECT_TRUE(quad.state.blend);
    EXPECT_EQ(quad.state.depthFunc, static_cast<uint32_t>(GL_LEQUAL));
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(ColorOf(quad, i), (std::vector<float>{1, 0, 0, 0.5f})) << i;
    const Draw& triangle = g_draws[1];
    ASSERT_EQ(triangle.vertices.size(), 3u);
    EXPECT_EQ(ColorOf(triangle, 0), (std::vector<float>{1, 0, 0, 0.5f}));
    EXPECT_EQ(ColorOf(triangle, 1), (std::vector<float>{0, 1, 0, 1}));
    EXPECT_EQ(ColorOf(triangle, 2), (std::vector<float>{0, 1, 0, 1}));

    // What the list set stays set after it, the colour and the blending alike.
    glBegin(GL_POINTS);
    glVertex3f(0, 0, 0);
    glEnd();
    ASSERT_EQ(g_draws.size(), 3u);
    EXPECT_EQ(ColorOf(g_draws[2], 0), (std::vector<float>{0, 1, 0, 1}));
    EXPECT_TRUE(g_draws[2].state.blend);
}

TEST_F(WebGlFront, AListCallsAnotherByNameWhenItRunsAndNestingEnds) {
    const GLuint outer = glGenLists(2), inner = outer + 1;
    glNewList(outer, GL_COMPILE);
    glCallList(inner);   // not yet defined
    glEndList();
    glCallList(outer);
    EXPECT_TRUE(g_draws.empty());

    for (const float x : {1.0f, 2.0f}) {
        glNewList(inner, GL_COMPILE);
        glBegin(GL_POINTS);
        glVertex3f(x, 0, 0);
        glEnd();
        glEndList();
        g_draws.clear();
        glCallList(outer);
        ASSERT_EQ(g_draws.size(), 1u);
        EXPECT_EQ(g_draws[0].vertices[0].position[0], x);
    }

    // A list that calls itself runs as deep as GL's least nesting (64) allows, and no
    // deeper.
    glNewList(inner, GL_COMPILE);
    glBegin(GL_POINTS);
    glVertex3f(0, 0, 0);
    glEnd();
    glCallList(inner);
    glEndList();
    g_draws.clear();
    glCallList(inner);
    EXPECT_EQ(g_draws.size(), 64u);
}

TEST_F(WebGlFront, ARefusedCallSetsTheFirstErrorAndChangesNothing) {
    glEnd();
    glEnable(0x1234);   // a second error while the first is unread
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    glEnable(0x1234);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));

    glBegin(GL_TRIANGLES);
    glEnable(GL_BLEND);   // not between glBegin and glEnd
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
    glEnd();
    EXPECT_FALSE(CurrentDrawState().blend);

    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glNewList(list, GL_COMPILE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
    glEndList();

    // The model-view stack holds 32 matrices, the projection stack 2.
    for (int i = 0; i < 31; ++i) glPushMatrix();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glTranslatef(1, 2, 3);
    glPushMatrix();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_STACK_OVERFLOW));
    EXPECT_EQ(CurrentDrawState().modelView[12], 1.0f);
    for (int i = 0; i < 31; ++i) glPopMatrix();
    glPopMatrix();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_STACK_UNDERFLOW));
    EXPECT_EQ(CurrentDrawState().modelView, Identity());
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glPushMatrix();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_STACK_OVERFLOW));
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace
}  // namespace webgl
