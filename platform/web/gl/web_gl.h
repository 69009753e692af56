// web_gl.h — the GL 1.1 subset that the web backend offers the program, drawn with
// WebGL 2, which has none of it: no display lists, no immediate mode, no matrix stacks,
// no fixed-function lighting, texturing or alpha test; and what the backend controls of
// it.
//
// The layer is two halves, which meet in device.h. The front (state.cpp, lists.cpp)
// keeps GL's state as GL 1.1 specifies it for exactly the calls the program makes,
// records display lists and turns every primitive into a batch of vertices with the
// state it is drawn in. The device (device.cpp) owns the WebGL objects: a shader
// program for each combination of GL's per-vertex lighting (up to eight lights,
// positional or directional, with colour material), texture environment and alpha
// test that the program draws with, made when first drawn; the lists' vertex buffers
// and the textures. The GL entry points are the front's, and the front needs nothing of
// the browser, so it also builds on the build machine, over a recording device, for
// its tests.
//
// What the layer refuses (an enum outside the subset, a call where GL forbids it, a
// stack that would overflow) sets the error that glGetError returns, as GL would.
#pragma once

namespace webgl {

// The device makes its WebGL objects in the context current, once; false where WebGL
// refuses them.
bool DeviceStart();
// Makes every program, buffer and texture again, from the device's records, in a
// context the browser gave back after taking it (webglcontextrestored).
void DeviceRestore();
// The program's window size, which its viewport is in.
void SetClientSize(int width, int height);

// The context: the page's canvas keeps one WebGL context for its life, so a GL context
// of the program's is a fresh GL state over it. Reset forgets every list, texture and
// setting, as a new context would start; Current says whether calls have a context.
void ResetContext();
void SetCurrent(bool current);

}  // namespace webgl
