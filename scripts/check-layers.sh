#!/usr/bin/env bash
# Checks every include between the project's folders against the table of layers in the
# README (the block fenced as "layers"): a folder may include only itself and the folders
# its row names. Prints each forbidden include with its file and line, and fails on one, on a
# folder the table does not name, and on a cycle in the table itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

table=$(awk '/^```layers$/ { inside = 1; next } inside && /^```/ { exit } inside' README.md |
    sed 's/#.*//' | awk -F'|' 'NF >= 3 && $1 !~ /^ *$/ { gsub(/^ +| +$/, "", $1); gsub(/^ +| +$/, "", $3); print $1 "|" $3 }')
[ -n "$table" ] || { echo "README.md: no layers table"; exit 1; }

declare -A allowed
while IFS='|' read -r folder edges; do
    [ "$edges" = "-" ] && edges=""
    allowed[$folder]=" $edges "
done <<< "$table"

# The table itself must be free of cycles: a folder may not reach itself through others.
reaches() {  # folder target seen...
    local from=$1 target=$2; shift 2
    local next
    for next in ${allowed[$from]}; do
        [ "$next" = "$target" ] && return 0
        [[ " $* " == *" $next "* ]] && continue
        reaches "$next" "$target" "$@" "$next" && return 0
    done
    return 1
}
status=0
for folder in "${!allowed[@]}"; do
    if reaches "$folder" "$folder" "$folder"; then
        echo "README.md: the layers table has a cycle through $folder"
        status=1
    fi
done

while IFS= read -r file; do
    folder=$(dirname "$file")
    if [ -z "${allowed[$folder]+set}" ]; then
        echo "$file: its folder $folder is not in the README's layers table"
        status=1
        continue
    fi
    while IFS=: read -r line target; do
        target=$(dirname "$target")
        [ "$target" = "$folder" ] && continue
        if [[ "${allowed[$folder]}" != *" $target "* ]]; then
            echo "$file:$line: $folder may not include $target"
            status=1
        fi
    done < <(grep -n -o '^#include "\(core\|gui\|tools\)/[^"]*"' "$file" | sed 's/#include "//; s/"$//')
done < <(git ls-files 'core/*.h' 'core/*.cpp' 'gui/*.h' 'gui/*.cpp' 'tools/*.h' 'tools/*.cpp')

[ $status -eq 0 ] && echo "Layers: every include follows the README's table"
exit $status
