#!/usr/bin/env bash
# Builds every fuzz target with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each in turn for
# SECONDS (default 60), starting from its checked-in corpus. New inputs go
# to build-fuzz/corpus/TARGET, findings to build-fuzz/findings/TARGET; the
# script ends non-zero when any target found something. A finding, once
# fixed, belongs in tests/fuzz/corpus/TARGET so that ctest replays it.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# With FUZZ_RUNS=N in the environment a target also stops after N inputs
# (the long run: FUZZ_RUNS=10000000 scripts/fuzz.sh 14400).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-60}"
shift $(( $# > 0 ? 1 : 0 )) || true

# clang and its libFuzzer runtime; installed here so that the everyday
# dependencies stay as they are.
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends clang libclang-rt-14-dev
fi

BUILD=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELVO_FUZZ=ON -DZELVO_BUILD_BENCH=OFF -DZELVO_CORE_ONLY=ON >/dev/null
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
  mapfile -t TARGETS < <(sed -n '/^set(ZELVO_FUZZ_TARGETS/,/)/p' tests/fuzz/CMakeLists.txt |
    tr ' ()' '\n\n\n' | grep '_fuzz$')
fi
cmake --build "$BUILD" --target "${TARGETS[@]}"

status=0
printf '%-22s %10s %8s %8s %8s %s\n' target inputs seconds exec/s cov result
for t in "${TARGETS[@]}"; do
  corpus="$BUILD/corpus/$t"
  findings="$BUILD/findings/$t"
  mkdir -p "$corpus" "$findings"
  log="$BUILD/$t.log"
  # Whole recordings as seeds would make every input that long; a couple of
  # kilobytes hold dozens of messages and run many times as fast.
  extra=()
  if [ -n "${FUZZ_RUNS:-}" ]; then extra+=(-runs="$FUZZ_RUNS"); fi
  case "$t" in rxframer_fuzz | capture_framer_fuzz | hex_file_fuzz | logline_fuzz) extra+=(-max_len=2048) ;; esac
  start=$(date +%s)
  set +e
  "$BUILD/tests/fuzz/$t" "${extra[@]}" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$findings/" -print_final_stats=1 \
    "$corpus" "tests/fuzz/corpus/$t" >"$log" 2>&1
  rc=$?
  set -e
  took=$(( $(date +%s) - start ))
  inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  result=ok
  if [ $rc -ne 0 ]; then result="FINDING (see $log, $findings)"; status=1; fi
  printf '%-22s %10s %8s %8s %8s %s\n' "$t" "${inputs:-?}" "$took" "${speed:-?}" "${cov:-?}" "$result"
done
exit $status
