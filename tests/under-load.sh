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
since=$(date +%s)
status=0
bash .ci/run --only "$@" || status=$?
echo "== under load ($(cut -d' ' -f1-3 /proc/loadavg) load average at the end): .ci/run --only $* ended with $status after $((SECONDS - started)) s"
# The slowest phase of each group of cases this run ran, slowest first. A build whose cases
# do not wait on a window (the Windows unit tests) has none to say.
for log in build*/Testing/Temporary/LastTest.log; do
    [ -e "$log" ] && [ "$(stat -c %Y "$log")" -ge "$since" ] || continue
    phases=$(awk '
        /^[0-9]+\/[0-9]+ Testing: / { group = $3; sub(/\..*/, "", group); sub(/.*\//, "", group) }
        /^patience: slowest phase: / {
            phase = $0; sub(/^patience: slowest phase: /, "", phase)
            took = phase; sub(/.*, /, "", took); took += 0
            if (!(group in slowest) || took > slowest[group]) { slowest[group] = took; said[group] = phase }
        }
        END { for (group in slowest) print slowest[group] "\t" group ": " said[group] }' "$log" |
        sort -rn | cut -f2-)
    [ -n "$phases" ] && printf '== the slowest phase of each group in %s:\n%s\n' "${log%%/*}" "$phases"
done
exit "$status"
