// sdl_version.cpp — which SDL the program runs on, for the workarounds that apply to
// some versions only. Each names the range it was measured on and asks LinkedSdlIn.
//
// The program is built against SDL 2's API, and what answers may be SDL 2 itself
// (2.26.5 on Debian 12, 2.32.x on Debian 13) or SDL3 under the SDL 2 name
// (sdl2-compat, on Debian unstable, Fedora and Arch). sdl2-compat passes every call on
// to SDL3, which it loads as it is loaded itself, and gives its own versions patch
// levels from 50 on.
#include "platform/sdl/layer.h"

namespace sdl {

bool LinkedSdlIn(SdlVersion first, SdlVersion last) {
    SDL_version linked;
    SDL_GetVersion(&linked);
    auto key = [](int major, int minor, int patch) { return (major * 1000 + minor) * 1000 + patch; };
    const int at = key(linked.major, linked.minor, linked.patch);
    return key(first.major, first.minor, first.patch) <= at && at <= key(last.major, last.minor, last.patch);
}

bool OnSdl3() {
    static const bool sdl3 = [] {
        void* library = dlopen("libSDL3.so.0", RTLD_LAZY | RTLD_NOLOAD);
        if (library) dlclose(library);
        return library != nullptr || LinkedSdlIn(kFirstSdl2Compat, {2, 99, 99});
    }();
    return sdl3;
}

bool OnSdl2Itself() { return !OnSdl3() && LinkedSdlIn({2, 0, 0}, kLastSdl2); }

}  // namespace sdl
