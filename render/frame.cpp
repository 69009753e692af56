// frame.cpp — drawing one frame and the camera's flight model: keys act once per frame
// with fixed steps, and only the movement is scaled by time.
#include "render/frame.h"

#include <GL/gl.h>

#include <cmath>

#include "platform/platform.h"
#include "render/campfire.h"
#include "render/scene_setup.h"
#include "scene/display_lists.h"

// The camera's orientation in degrees and its position. RenderFrame reads it to set the view, and
// AdvanceCamera and steerCamera change it each frame.
CameraPose g_camera;
// The signed speed along the heading. AdvanceCamera adds thrust to it, applies friction and then
// clamps it to ±0.5.
float      g_speed;
float      g_thrust;
// Seconds since the counter reading InitScene stored, recomputed at the start of each
// AdvanceCamera call; it is not the time since the last frame.
float      g_timeFactor;
uint8_t    g_keys[256];
float      g_padKeys[256];

namespace {

constexpr uint32_t kKeyA = 0x41;
constexpr uint32_t kKeyQ = 0x51;

constexpr float  kTurnStep     = 0.1f;
constexpr double kThrustStep   = 0.005;
constexpr double kThrustBound  = 0.2;
constexpr float  kThrustSettle = 0.01f;
constexpr double kFriction     = 0.03;
constexpr double kSpeedLimit   = 0.5;
constexpr double kRadians      = 0.017453292519943295;

// 1 for a key held on the keyboard, a pad's share of it otherwise.
float held(uint32_t key) { return g_keys[key] ? 1.0f : g_padKeys[key]; }

// Holding both keys at full share cancels out: each adds or removes 0.1 times its held share, so 1
// and 1 give a net change of 0.
void turn(float* angle, uint32_t more, uint32_t less) {
    if (const float by = held(more); by > 0) *angle += kTurnStep * by;
    if (const float by = held(less); by > 0) *angle -= kTurnStep * by;
}

void steerCamera() {
    turn(&g_camera.pitch, VK_UP, VK_DOWN);
    turn(&g_camera.yaw, VK_RIGHT, VK_LEFT);
}

// Rule Q sees what rule A left, so a released key always ends the frame at -0.01.
void applyThrustRules() {
    // Example with both keys released and thrust at 0.1: rule A leaves it unchanged because it is
    // not below 0, and rule Q sets it to -0.01.
    if (held(kKeyA) > 0) {
        // The bound is checked before the step, so thrust can pass -0.2 by less than one 0.005
        // step and then stops changing.
        if (g_thrust > -kThrustBound) g_thrust = static_cast<float>(g_thrust - kThrustStep);
    } else if (g_thrust < 0) {
        g_thrust = kThrustSettle;
    }
    if (held(kKeyQ) > 0) {
        if (g_thrust < kThrustBound) g_thrust = static_cast<float>(g_thrust + kThrustStep);
    } else if (g_thrust > 0) {
        g_thrust = -kThrustSettle;
    }
}

double secondsSinceInit() {
    // A zero frequency, meaning the clock could not be read, gives no time, so the camera does not
    // move.
    if (g_counterFrequency <= 0) return 0.0;
    // The counter is preset to the start value, so a read that writes nothing gives 0 ticks.
    int64_t counter = g_startCounter;
    PlatQueryPerformanceCounter(&counter);
    const int64_t ticks = counter - g_startCounter;
    return static_cast<double>(ticks) / static_cast<double>(g_counterFrequency);
}

}  // namespace

int RenderFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    // The camera advances before the view transforms are applied, so this frame is drawn from the
    // new position.
    AdvanceCamera();
    glRotatef(g_camera.pitch, 1.0f, 0.0f, 0.0f);
    glRotatef(g_camera.yaw, 0.0f, 1.0f, 0.0f);
    glRotatef(g_camera.roll, 0.0f, 0.0f, 1.0f);
    // x is negated and y and z are used as stored; the start pose gives a translation of (0, -50,
    // -500).
    glTranslatef(-g_camera.x, g_camera.y, g_camera.z);
    glColor3f(1.0f, 1.0f, 1.0f);
    glCallList(g_lists.listWorld);

    // The push and pop keep the campfire's offset and DrawCampfire's translations out of the view
    // matrix.
    glPushMatrix();
    glTranslatef(115.0f, 1.0f, 40.0f);
    DrawCampfire();
    glPopMatrix();

    // Steering and thrust run after drawing, so key input affects the next frame's motion.
    steerCamera();
    applyThrustRules();
    return 1;
}

void AdvanceCamera() {
    g_timeFactor = static_cast<float>(secondsSinceInit());

    // Example: speed 0.3 with thrust 0.005 becomes 0.305, then 0.275 after friction, which is
    // inside the ±0.5 clamp.
    g_speed = static_cast<float>(static_cast<double>(g_speed) + g_thrust);
    if (g_speed > 0) g_speed = static_cast<float>(g_speed - kFriction);
    if (g_speed < 0) g_speed = static_cast<float>(g_speed + kFriction);
    if (g_speed > kSpeedLimit) g_speed = static_cast<float>(kSpeedLimit);
    if (g_speed < -kSpeedLimit) g_speed = static_cast<float>(-kSpeedLimit);

    const double speed = g_speed;
    const double time  = g_timeFactor;
    // Yaw and pitch are converted from degrees. At yaw 90, x grows by speed times time and z stays
    // the same.
    g_camera.x = static_cast<float>(g_camera.x + std::sin(g_camera.yaw * kRadians) * speed * time);
    g_camera.y = static_cast<float>(g_camera.y + std::sin(g_camera.pitch * kRadians) * speed * time);
    g_camera.z = static_cast<float>(g_camera.z + std::cos(g_camera.yaw * kRadians) * speed * time);
}
