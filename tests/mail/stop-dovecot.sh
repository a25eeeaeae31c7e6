#!/usr/bin/env bash
# Stops the POP3 server that start-dovecot.sh started in FOLDER, and its watcher:
#   stop-dovecot.sh FOLDER
# Waits at most five seconds for the server to end, then kills it. Does nothing when no
# server runs there.
set -uo pipefail

folder=$1
[ -d "$folder" ] || exit 0

watcher=$(cat "$folder/watcher.pid" 2>/dev/null || true)
[ -z "$watcher" ] || kill "$watcher" 2>/dev/null || true
rm -f "$folder/watcher.pid"

master=$(cat "$folder/run/master.pid" 2>/dev/null || true)
[ -n "$master" ] || exit 0
grep -qF "$folder/dovecot.conf" "/proc/$master/cmdline" 2>/dev/null || exit 0
# The master leads a process group of its own with every process of the server: the
# whole group is told to end at once, which is much quicker than the master's own
# one-by-one shutdown.
# Ended processes may linger unreaped for a while; they no longer count.
running() { ps -e -o pgid=,stat= | awk -v g="$master" '$1 == g && $2 !~ /^Z/ { found = 1 } END { exit !found }'; }
kill -TERM -- "-$master" 2>/dev/null || true
for _ in $(seq 50); do
  running || exit 0
  sleep 0.1
done
kill -KILL -- "-$master" 2>/dev/null || true
exit 0
