// pad_script.cpp — a game pad for the real viewer, preloaded into it (LD_PRELOAD) by the
// end-to-end cases. No emulator can lend a pad, so this attaches SDL's own virtual
// controller inside the viewer, which the viewer's SDL layer then hears of as of any
// pad. It follows a script file (ISLAND_PAD_SCRIPT) that the case appends lines to:
//
//   attach | detach | axis N VALUE | button N 0/1      (SDL_GameController numbering)
//
// The lines are taken in the viewer's own thread, each time it polls SDL's events, by
// standing in front of SDL_PollEvent.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

SDL_Joystick* g_pad   = nullptr;
std::streamoff g_read = 0;

void Detach() {
    if (!g_pad) return;
    const SDL_JoystickID instance = SDL_JoystickInstanceID(g_pad);
    SDL_JoystickClose(g_pad);
    g_pad = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == instance) SDL_JoystickDetachVirtual(i);
}

void Follow(const std::string& line) {
    std::istringstream words(line);
    std::string        verb;
    int                which = 0, value = 0;
    words >> verb >> which >> value;
    if (verb == "attach" && !g_pad) {
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0);
        if (index >= 0) g_pad = SDL_JoystickOpen(index);
    } else if (verb == "detach") {
        Detach();
    } else if (verb == "axis" && g_pad) {
        SDL_JoystickSetVirtualAxis(g_pad, which, static_cast<Sint16>(value));
    } else if (verb == "button" && g_pad) {
        SDL_JoystickSetVirtualButton(g_pad, which, static_cast<Uint8>(value));
    }
}

void FollowScript() {
    const char* path = std::getenv("ISLAND_PAD_SCRIPT");
    if (!path || !SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
    std::ifstream script(path);
    script.seekg(g_read);
    std::string line;
    // Only whole lines: the case may be writing the next one.
    while (script.peek() != EOF) {
        const std::streamoff at = script.tellg();
        if (!std::getline(script, line) || script.eof()) {
            g_read = at;
            return;
        }
        Follow(line);
        g_read = script.tellg();
    }
}

}  // namespace

extern "C" int SDL_PollEvent(SDL_Event* event) {
    using PollEvent            = int (*)(SDL_Event*);
    static const PollEvent real = reinterpret_cast<PollEvent>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
    FollowScript();
    return real(event);
}
