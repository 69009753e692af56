// wayland_libdecor.cpp — SDL 2 on Wayland draws no window frame of its own (libdecor
// off), on every SDL 2 itself, 2.0.0 to 2.32.49.
//
// Measured with GL windows, which every F1 destroys and makes again:
//   2.26.5 (Debian 12)  crashes in the first event dispatch after a window that has shown
//                       GL frames is destroyed and another made, as libdecor still
//                       reports to the freed window;
//   2.32.x (Debian 13)  waits for ever in SDL_ShowWindow on kwin 6 when libdecor has no
//                       plugin to draw with;
//   SDL3 (sdl2-compat)  keeps its frames and shows neither fault: left alone.
// Without libdecor, compositors that offer server-side decorations still draw a frame;
// the others (GNOME, weston) show the window without one.
#include "platform/sdl/layer.h"

namespace sdl {

void KeepLibdecorOffWhereItBreaks() {
    if (OnSdl2Itself()) SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
}

}  // namespace sdl
