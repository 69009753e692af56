// frame.h — drawing one frame and the camera's flight model.
#pragma once

#include <cstdint>

struct CameraPose {
    float pitch, yaw, roll;
    float x, y, z;
};

extern CameraPose g_camera;
extern float      g_speed;
extern float      g_thrust;
extern float      g_timeFactor;

// 1 while the key with that virtual-key code is down: the window procedure writes it, the
// frame turns and thrusts by it.
extern uint8_t g_keys[256];

// How far a game pad holds each key, from 0 to 1: 1 for a button, a stick's deflection
// past its dead zone for the arrows. The app writes it; the frame turns by the larger of
// this and the keyboard's key, so that neither ever cancels the other.
extern float g_padKeys[256];

int  RenderFrame();
void AdvanceCamera();
