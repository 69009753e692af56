#!/usr/bin/env bash
# Runs the named stages of .ci/run beside two busy processes and two that write and read
# the disk (Debian's stress-ng --cpu 2 --hdd 2, installed here when missing), as on a
# machine that builds something else meanwhile:
#
#   bash tests/under-load.sh windows web native arm64
#
# The end-to-end harnesses wait for progress, not for a fixed time; this is how to see
# that they hold when the machine is slow. Each case says its slowness factor and its
# slowest phase in build/Testing/Temporary/LastTest.log ("patience:"). CI does not run it.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || { echo "usage: tests/under-load.sh STAGE... (stages as .ci/run --only takes them)" >&2; exit 2; }
if ! command -v stress-ng >/dev/null; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends stress-ng >/dev/null
fi
scratch=$(mktemp -d /var/tmp/island-load-XXXXXX)
# The load ends with this script, and by itself after three hours should the script be killed.
stress-ng --cpu 2 --hdd 2 --temp-path "$scratch" --timeout 3h --quiet &
load=$!
trap 'kill $load 2>/dev/null || true; wait $load 2>/dev/null || true; rm -rf "$scratch"' EXIT
started=$SECONDS
status=0
bash .ci/run --only "$@" || status=$?
echo "== under load ($(cut -d' ' -f1-3 /proc/loadavg) load average at the end): .ci/run --only $* ended with $status after $((SECONDS - started)) s"
# The slowest phases each build's cases waited through, slowest first.
for log in build*/Testing/Temporary/LastTest.log; do
    [ -e "$log" ] || continue
    echo "== the slowest phases in ${log%%/*}:"
    grep -h '^patience: slowest phase' "$log" | sort -u |
        awk -F', ' '{ n = $(NF); sub(/ s .*/, "", n); print n "\t" $0 }' | sort -rn | head -n 5 | cut -f2-
done
exit "$status"
