// wayland_seat.cpp — whether SDL runs on Wayland, and the probe for a compositor that
// offers no input seat, asked before SDL starts.
#include <dlfcn.h>

#include <cstdlib>

#include "platform/sdl/layer.h"

namespace sdl {
namespace {

// On a Wayland compositor that offers no input seat (a headless one) nobody can use or
// end the program: SDL 2.26 crashes inside SDL_Init there, and SDL3 runs on without a
// keyboard. Where SDL would take Wayland (there is no X display to prefer), the
// compositor is asked first, through the client library SDL would load; under SDL3
// it is not loaded yet.
struct WlDisplay;
struct WlProxy;
struct WlRegistryListener {
    void (*global)(void* data, WlProxy* registry, uint32_t name, const char* interface, uint32_t version);
    void (*globalRemove)(void* data, WlProxy* registry, uint32_t name);
};

void NoteSeat(void* data, WlProxy*, uint32_t, const char* interface, uint32_t) {
    if (std::string(interface) == "wl_seat") *static_cast<bool*>(data) = true;
}

void IgnoreRemoval(void*, WlProxy*, uint32_t) {}

}  // namespace

bool OnWayland() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::string(driver) == "wayland";
}

bool WaylandWithoutSeat() {
    const char* x11 = std::getenv("DISPLAY");
    if (x11 && *x11) return false;
    // It stays loaded: SDL loads it next.
    void* client = dlopen("libwayland-client.so.0", RTLD_LAZY);
    if (!client) return false;
    auto connect     = reinterpret_cast<WlDisplay* (*)(const char*)>(dlsym(client, "wl_display_connect"));
    auto disconnect  = reinterpret_cast<void (*)(WlDisplay*)>(dlsym(client, "wl_display_disconnect"));
    auto roundtrip   = reinterpret_cast<int (*)(WlDisplay*)>(dlsym(client, "wl_display_roundtrip"));
    auto construct   = reinterpret_cast<WlProxy* (*)(WlProxy*, uint32_t, const void*, ...)>(
        dlsym(client, "wl_proxy_marshal_constructor"));
    auto addListener = reinterpret_cast<int (*)(WlProxy*, void (**)(void), void*)>(
        dlsym(client, "wl_proxy_add_listener"));
    auto destroy          = reinterpret_cast<void (*)(WlProxy*)>(dlsym(client, "wl_proxy_destroy"));
    const void* registryInterface = dlsym(client, "wl_registry_interface");
    if (!connect || !disconnect || !roundtrip || !construct || !addListener || !destroy || !registryInterface)
        return false;
    WlDisplay* display = connect(nullptr);
    if (!display) return false;
    constexpr uint32_t kGetRegistry = 1;
    bool               seat         = false;
    static const WlRegistryListener listener{NoteSeat, IgnoreRemoval};
    WlProxy* registry = construct(reinterpret_cast<WlProxy*>(display), kGetRegistry, registryInterface, nullptr);
    if (registry) {
        addListener(registry, reinterpret_cast<void (**)(void)>(const_cast<WlRegistryListener*>(&listener)), &seat);
        roundtrip(display);
        destroy(registry);
    }
    disconnect(display);
    return registry && !seat;
}

}  // namespace sdl
