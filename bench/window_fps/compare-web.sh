#!/usr/bin/env bash
# compare-web.sh NATIVE_BUILD WEB_BUILD — window-fps of the native build on a fresh Xvfb
# and of the web build in headless Chromium on the same machine, and the ratio of the
# two scenes. The browser's frames are not held to a display's refresh
# (--disable-gpu-vsync --disable-frame-rate-limit), so both sides draw as fast as they
# can. The native side draws through Mesa's llvmpipe; the browser once through
# SwiftShader and once through the same llvmpipe, all on the CPU. Each side reads a
# pixel back at the end of a run, so that every frame counted was drawn.
set -euo pipefail
native=$(realpath "$1") web=$(realpath "$2")
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; wait; rm -rf "$work"' EXIT

for n in $(seq 80 89); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break
done
Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$n"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
echo "== native (SDL2, Mesa), $DISPLAY"
(cd "$native" && bench/window_fps/window-fps) | tee "$work/native"

# A port the kernel picks, read back from the server's first line.
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$web" >"$work/server" 2>&1 &
pids+=($!)
for _ in $(seq 50); do grep -q 'port [0-9]*' "$work/server" && break; sleep 0.1; done
port=$(grep -o 'port [0-9]*' "$work/server" | head -n 1 | cut -d' ' -f2)
# The page in headless Chromium with WebGL 2 drawn by RASTERISER (its flags), its
# figures into $work/NAME.
browse() {
    local name=$1
    shift
    echo "== web (headless Chromium, WebGL 2 over $name)"
    chromium --headless --no-sandbox "$@" \
        --disable-gpu-vsync --disable-frame-rate-limit --no-first-run --window-size=800,700 \
        --disable-background-networking --disable-component-update --disable-sync \
        --user-data-dir="$work/profile-$name" --enable-logging=stderr --v=0 \
        "http://127.0.0.1:$port/window-fps.html" 2>"$work/browser-$name" &
    local browser=$!
    pids+=("$browser")
    # The program's lines reach the browser's log as console messages.
    for _ in $(seq 600); do grep -q '"scene ' "$work/browser-$name" && break; sleep 0.1; done
    kill "$browser" 2>/dev/null || true
    sed -n 's/.*CONSOLE.*"\(.*frames\/s.*\)", source.*/\1/p' "$work/browser-$name" | tee "$work/$name"
    grep -q '^scene ' "$work/$name" || { echo "the page over $name gave no figures" >&2; exit 1; }
}
# SwiftShader, as a browser without a usable GPU draws; and Mesa's llvmpipe, the native
# side's own rasteriser, through ANGLE over EGL.
browse swiftshader --use-angle=swiftshader --enable-unsafe-swiftshader
browse llvmpipe --use-gl=angle --use-angle=gl-egl --ignore-gpu-blocklist

rate() { awk -v what="$1" '$1 == what { print $2 }' "$2"; }
for name in swiftshader llvmpipe; do
    echo "== web over $name / native"
    awk -v nf="$(rate clear+swap "$work/native")" -v ns="$(rate scene "$work/native")" \
        -v wf="$(rate clear+swap "$work/$name")" -v ws="$(rate scene "$work/$name")" \
        'BEGIN { printf "clear+swap  %.2f\nscene       %.2f\n", wf / nf, ws / ns }'
done
