// xkb_guards.cpp — xkbcommon's calls that SDL 2 makes too early on Wayland, answered
// safely until the keyboard is known, on every SDL 2 itself (2.0.0 to 2.32.49). SDL3
// (sdl2-compat) loads xkbcommon itself, checks, and gets xkbcommon's own answers.
// Measured on 2.26.5 (Debian 12) and 2.32.x (Debian 13); each call says when SDL makes
// it too early.
#include <dlfcn.h>

#include <cstdint>

#include "platform/sdl/layer.h"

// SDL 2 (2.26.5 and 2.32.x alike) looks a key up by the keymap's layout before the
// compositor has said which layout is in force (the enter event of a keyboard that has
// just appeared comes before its modifiers), passing an invalid layout, and xkbcommon
// then reads past the key's layouts. Debian's SDL 2 calls xkbcommon directly, so this
// definition takes its place there: until a layout is known, a key has no symbols.
// SDL3 loads xkbcommon itself, and gets xkbcommon's own answer.
extern "C" int xkb_keymap_key_get_syms_by_level(struct xkb_keymap* keymap, uint32_t key, uint32_t layout,
                                                uint32_t level, const uint32_t** symbols) {
    using LookUpFn = int (*)(struct xkb_keymap*, uint32_t, uint32_t, uint32_t, const uint32_t**);
    static const auto lookUp = reinterpret_cast<LookUpFn>(dlsym(RTLD_NEXT, "xkb_keymap_key_get_syms_by_level"));
    static const bool guarded = sdl::OnSdl2Itself();
    constexpr uint32_t kInvalidLayout = 0xFFFFFFFF;
    if (!lookUp || !keymap || (guarded && layout == kInvalidLayout)) {
        if (symbols) *symbols = nullptr;
        return 0;
    }
    return lookUp(keymap, key, layout, level, symbols);
}

// SDL 2 also hands xkbcommon the keyboard's modifiers before it
// has the keyboard's keymap, and so with no keymap or state to apply them to (sway
// sends them so to a client that starts while another's keyboard has just gone): with
// none there is nothing to update or to walk. SDL3 loads xkbcommon itself and checks.
extern "C" uint32_t xkb_state_update_mask(struct xkb_state* state, uint32_t depressedMods, uint32_t latchedMods,
                                          uint32_t lockedMods, uint32_t depressedLayout, uint32_t latchedLayout,
                                          uint32_t lockedLayout) {
    using UpdateFn = uint32_t (*)(struct xkb_state*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
    static const auto update  = reinterpret_cast<UpdateFn>(dlsym(RTLD_NEXT, "xkb_state_update_mask"));
    static const bool guarded = sdl::OnSdl2Itself();
    if (!update || (guarded && !state)) return 0;
    return update(state, depressedMods, latchedMods, lockedMods, depressedLayout, latchedLayout, lockedLayout);
}

extern "C" void xkb_keymap_key_for_each(struct xkb_keymap* keymap, void (*visit)(struct xkb_keymap*, uint32_t, void*),
                                        void* data) {
    using ForEachFn = void (*)(struct xkb_keymap*, void (*)(struct xkb_keymap*, uint32_t, void*), void*);
    static const auto forEach = reinterpret_cast<ForEachFn>(dlsym(RTLD_NEXT, "xkb_keymap_key_for_each"));
    static const bool guarded = sdl::OnSdl2Itself();
    if (!forEach || (guarded && !keymap)) return;
    forEach(keymap, visit, data);
}
