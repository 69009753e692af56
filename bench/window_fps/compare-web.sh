#!/usr/bin/env bash
# compare-web.sh NATIVE_BUILD WEB_BUILD — window-fps of the native build on a fresh Xvfb
# and of the web build in headless Chromium on the same machine, and the ratio of the
# two scenes. The browser's frames are not held to a display's refresh
# (--disable-gpu-vsync --disable-frame-rate-limit), so both sides draw as fast as they
# can. The native side draws through Mesa's llvmpipe; the browser once through
# SwiftShader and once through the same llvmpipe, all on the CPU. Each side reads a
# pixel back at the end of a run, so that every frame counted was drawn.
#
# Beside each rate stands the CPU time per frame, read from /proc over two seconds in
# the middle of that run: the rasteriser's threads (llvmpipe-N, SwiftShader's
# Thread<N>), the browser's display compositor, and everything else of the program or
# the browser. Unpaced, the display compositor turns over without pause and takes a
# core of its own from the two sides' share of the machine. Last, the page is shown at
# the display's own pace (60 frames/s) over SwiftShader, and the cores it takes then.
set -euo pipefail
native=$(realpath "$1") web=$(realpath "$2")
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; wait; rm -rf "$work"' EXIT
tick=$(getconf CLK_TCK)

for n in $(seq 80 89); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break
done
Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$n"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# The CPU ticks so far of the threads of processes PIDS, as three numbers: those whose
# name matches the pattern RASTERISER, the browser's display compositor, and the rest.
ticks() {
    python3 - "$@" <<'END'
import os, re, sys
rasteriser, counts = re.compile(sys.argv[1]), [0, 0, 0]
for pid in sys.argv[2:]:
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        continue
    for task in tasks:
        try:
            name = open(f"/proc/{pid}/task/{task}/comm").read().strip()
            fields = open(f"/proc/{pid}/task/{task}/stat").read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        kind = 0 if rasteriser.match(name) else 1 if name.startswith("VizCompositor") else 2
        counts[kind] += int(fields[11]) + int(fields[12])
print(*counts)
END
}

# Waits until FILE has COUNT lines "measuring WHAT", lets the run settle, and writes to
# OUT the CPU ticks of the three kinds over two seconds, and the seconds, for the
# processes that PIDS_OF (a command) names then.
sample() {
    local file=$1 what=$2 count=$3 rasteriser=$4 out=$5 pids_of=$6
    for _ in $(seq 1200); do
        [ "$(grep -c "measuring $what" "$file" 2>/dev/null)" -ge "$count" ] && break
        sleep 0.05
    done
    sleep 0.5
    local who
    who=$($pids_of)
    local r0 c0 o0 r1 c1 o1 t0 t1
    t0=$(date +%s.%N)
    # shellcheck disable=SC2086
    read -r r0 c0 o0 < <(ticks "$rasteriser" $who)
    sleep 2
    t1=$(date +%s.%N)
    # shellcheck disable=SC2086
    read -r r1 c1 o1 < <(ticks "$rasteriser" $who)
    echo "$((r1 - r0)) $((c1 - c0)) $((o1 - o0)) $(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" >"$out"
}

# The rate of WHAT from a side's figures, and its CPU time per frame from a sample.
report() {
    local figures=$1 prefix=$2
    for what in clear+swap scene; do
        local rate
        rate=$(awk -v what="$what" '$1 == what { print $2 }' "$figures")
        read -r r c o seconds <"$prefix-$what"
        awk -v w="$what" -v rate="$rate" -v r="$r" -v c="$c" -v o="$o" -v s="$seconds" -v hz="$tick" 'BEGIN {
            ms = 1000 / hz / (rate * s)
            printf "%-11s CPU per frame: rasteriser %.2f ms, display compositor %.2f ms, the rest %.2f ms\n", w,
                   r * ms, c * ms, o * ms }'
    done
}

echo "== native (SDL2, Mesa), $DISPLAY"
(cd "$native" && exec bench/window_fps/window-fps) >"$work/native-out" &
program=$!
native_pid() { echo "$program"; }
sample "$work/native-out" clear+swap 1 '^llvmpipe-' "$work/native-clear+swap" native_pid
sample "$work/native-out" scene 2 '^llvmpipe-' "$work/native-scene" native_pid
wait "$program"
grep -v '^measuring' "$work/native-out" | tee "$work/native"
report "$work/native" "$work/native"

# A port the kernel picks, read back from the server's first line.
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$web" >"$work/server" 2>&1 &
pids+=($!)
for _ in $(seq 50); do grep -q 'port [0-9]*' "$work/server" && break; sleep 0.1; done
port=$(grep -o 'port [0-9]*' "$work/server" | head -n 1 | cut -d' ' -f2)

# The page in headless Chromium, its program's lines into $work/NAME, drawing WebGL 2
# with the rasteriser whose threads match RASTERISER; the browser's flags follow.
browse() {
    local name=$1 rasteriser=$2
    shift 2
    echo "== web (headless Chromium, WebGL 2 over $name)"
    local profile="$work/profile-$name"
    chromium --headless --no-sandbox "$@" --no-first-run --window-size=800,700 \
        --disable-background-networking --disable-component-update --disable-sync \
        --user-data-dir="$profile" --enable-logging=stderr --v=0 \
        "http://127.0.0.1:$port/window-fps.html" 2>"$work/browser-$name" &
    local browser=$!
    pids+=("$browser")
    # Every process of this browser: the GPU process holds the rasteriser.
    browser_pids() { pgrep -f -- "--user-data-dir=$profile" || true; }
    sample "$work/browser-$name" clear+swap 1 "$rasteriser" "$work/$name-clear+swap" browser_pids
    sample "$work/browser-$name" scene 2 "$rasteriser" "$work/$name-scene" browser_pids
    # The program's lines reach the browser's log as console messages.
    for _ in $(seq 600); do grep -q '"scene ' "$work/browser-$name" && break; sleep 0.1; done
    kill "$browser" 2>/dev/null || true
    sed -n 's/.*CONSOLE.*"\(.*frames\/s.*\)", source.*/\1/p' "$work/browser-$name" | tee "$work/$name"
    grep -q '^scene ' "$work/$name" || { echo "the page over $name gave no figures" >&2; exit 1; }
    report "$work/$name" "$work/$name"
}
unpaced=(--disable-gpu-vsync --disable-frame-rate-limit)
# SwiftShader, as a browser without a usable GPU draws; and Mesa's llvmpipe, the native
# side's own rasteriser, through ANGLE over EGL.
swiftshader=(--use-angle=swiftshader --enable-unsafe-swiftshader)
browse swiftshader '^Thread<' "${unpaced[@]}" "${swiftshader[@]}"
browse llvmpipe '^llvmpipe-' "${unpaced[@]}" --use-gl=angle --use-angle=gl-egl --ignore-gpu-blocklist
browse swiftshader-60hz '^Thread<' "${swiftshader[@]}"

rate() { awk -v what="$1" '$1 == what { print $2 }' "$2"; }
for name in swiftshader llvmpipe; do
    echo "== web over $name / native"
    awk -v nf="$(rate clear+swap "$work/native")" -v ns="$(rate scene "$work/native")" \
        -v wf="$(rate clear+swap "$work/$name")" -v ws="$(rate scene "$work/$name")" \
        'BEGIN { printf "clear+swap  %.2f\nscene       %.2f\n", wf / nf, ws / ns }'
done
echo "== web over swiftshader at 60 Hz: cores"
for what in clear+swap scene; do
    read -r r c o seconds <"$work/swiftshader-60hz-$what"
    awk -v w="$what" -v r="$r" -v c="$c" -v o="$o" -v s="$seconds" -v hz="$tick" 'BEGIN {
        printf "%-11s rasteriser %.2f, display compositor %.2f, the rest %.2f, in all %.2f\n", w, r / hz / s,
               c / hz / s, o / hz / s, (r + c + o) / hz / s }'
done
