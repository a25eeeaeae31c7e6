#!/bin/sh
# test_names_test.sh CTEST BUILD_DIR: every test name, as ctest lists it, can be typed back
# into `ctest -R` from a log: at most 120 characters, letters, digits and "_./-" only, and
# no hexadecimal (a dumped pointer or byte string would make the name differ between runs).
set -eu
ctest=$1
build=$2
names=$(cd "$build" && "$ctest" -N | sed -n 's/^ *Test *#[0-9]*: //p')
if [ -z "$names" ]; then
  echo "FAIL: ctest listed no tests in $build" >&2
  exit 1
fi
failures=0
while IFS= read -r name; do
  if [ ${#name} -gt 120 ]; then
    echo "FAIL: longer than 120 characters (${#name}): $name" >&2
    failures=$((failures + 1))
  fi
  case $name in
  *[!A-Za-z0-9_./-]*)
    echo "FAIL: character other than letters, digits and _./-: $name" >&2
    failures=$((failures + 1))
    ;;
  esac
  if printf '%s\n' "$name" | grep -Eq '0x[0-9A-Fa-f]|[0-9A-F]{2}-[0-9A-F]{2}'; then
    echo "FAIL: holds hexadecimal: $name" >&2
    failures=$((failures + 1))
  fi
done <<LIST
$names
LIST
echo "$(printf '%s\n' "$names" | wc -l) test names checked, $failures failures"
[ "$failures" -eq 0 ]
