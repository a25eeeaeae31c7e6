#!/bin/sh
# Time from asking the program to end until it has ended, with automatic replies waiting on
# peers that take the connection and never answer (and more queued behind them): runs the
# exit test (build/tests/exit_test) several times and gathers the times it logs, for SIGTERM
# and for Exit. The test plays the peers in network namespaces, so it needs root.
# Goal: every end within 5000 ms.
#
#   bench/exit_times.sh [runs, default 5]
set -eu
runs=${1:-5}
case $runs in
'' | *[!0-9]* | 0)
    echo "usage: $0 [runs, default 5]" >&2
    exit 2
    ;;
esac
test=$(dirname "$0")/../build/tests/exit_test
if [ ! -x "$test" ]; then
    echo "no test at $test: build it first (cmake --build build --target exit_test)" >&2
    exit 2
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
i=0
while [ "$i" -lt "$runs" ]; do
    if ! QT_QPA_PLATFORM=offscreen "$test" >>"$log" 2>&1; then
        grep -E 'FAIL|SKIP' "$log" >&2 || true
        echo "run $((i + 1)): the exit test did not pass -> goal NOT met" >&2
        exit 1
    fi
    i=$((i + 1))
done
# Lines like: QINFO  : ExitTest::endsWithRepliesWaitingOnSilentPeers(SIGTERM) ended 109 ms after ...
awk -v goal=5000 '
    /ended [0-9]+ ms after/ {
        way = $0; sub(/.*\(/, "", way); sub(/\).*/, "", way)
        ms = $0; sub(/.* ended /, "", ms); sub(/ ms.*/, "", ms); ms += 0
        n[way]++; sum[way] += ms; figures++
        if (ms > worst[way]) worst[way] = ms
    }
    END {
        met = figures > 0
        for (way in n) {
            printf "%-8s %d runs: mean %.0f ms, worst %d ms\n", way, n[way], sum[way] / n[way], worst[way]
            if (worst[way] >= goal) met = 0
        }
        printf "goal (every end < %d ms) %s\n", goal, met ? "met" : "NOT met"
        exit met ? 0 : 1
    }' "$log"
