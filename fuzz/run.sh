#!/usr/bin/env bash
# fuzz/run.sh SECONDS [TARGET...]: builds the fuzz targets with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz, then runs each target (all
# by default) for SECONDS on a copy of its seed corpus in fuzz/corpus/, so the kept corpus
# does not grow. Fails when a target finds a crash, a leak, a time-out or undefined
# behaviour; the input that did it is left in build-fuzz/findings/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift
build="$root/build-fuzz"

CC=clang CXX=clang++ "$root/scripts/build.sh" "$build" -DQUORVEL_FUZZ=ON -DQUORVEL_CORE_ONLY=ON \
  -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=OFF -DQUORVEL_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=RelWithDebInfo

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

mkdir -p "$build/findings"
failed=()
for target in "${targets[@]}"; do
  work="$build/corpus/$target"
  rm -rf "$work"
  mkdir -p "$work"
  cp "$root/fuzz/corpus/$target"/* "$work/"
  echo "-- fuzz_$target for ${seconds}s"
  if ! (cd "$build/findings" && UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$build/findings/$target-" "$work" \
        >"$build/findings/$target.log" 2>&1); then
    tail -n 60 "$build/findings/$target.log"
    failed+=("$target")
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$build/findings/$target.log" || true
  echo "corpus: $(find "$work" -type f | wc -l) inputs"
done

echo "Fuzzers: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
if [ ${#failed[@]} -gt 0 ]; then
  echo "Faults found by: ${failed[*]} (inputs in $build/findings/)"
  exit 1
fi
