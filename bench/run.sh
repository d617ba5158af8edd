#!/usr/bin/env bash
# Builds an optimised toolchain and runtime into build-bench/ and prints each
# figure beside its baseline, with the ratio and the goal it is held to:
#   - the front end (lex, parse, check, C generation; GCC replaced by a no-op)
#     on generated 10k/100k-line programs, in lines/s, beside
#     `gcc -fsyntax-only` on the generated C;
#   - `vyr run hello.vyr` cold (empty build cache) and warm, beside
#     `gcc hello.c -o hello && ./hello`;
#   - JSON parse and stringify beside cJSON, SHA-256 beside OpenSSL as it runs
#     by default and with its SHA instructions masked (OPENSSL_ia32cap).
# Times are CPU time (user + system, children included), best of a few runs.
# Needs libcjson-dev and libssl-dev. Run by hand; never a test.
# Usage: bench/run.sh [BUILD_DIR]   (default: build-bench/ beside bench/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" >/dev/null
gcc -O2 -std=gnu11 -Wall -Wextra -I"$root/runtime" "$root/bench/json_sha_bench.c" \
  "$build/lib/libvyrrt.a" -lcjson -lcrypto -lm -lpthread -o "$build/json_sha_bench"
vyr=$build/bin/vyr

# cpu_seconds RUNS CMD...: the least user + system seconds of RUNS runs.
cpu_seconds() {
  local runs=$1 best=
  shift
  for _ in $(seq "$runs"); do
    local t
    t=$( { /usr/bin/time -f '%U %S' "$@" >/dev/null 2>/dev/null; } 2>&1 | tail -1 | awk '{print $1 + $2}')
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}
# peak_kb CMD...: the peak resident set of one run, in KiB.
peak_kb() {
  { /usr/bin/time -f '%M' "$@" >/dev/null 2>/dev/null; } 2>&1 | tail -1
}

echo "== front end (GCC replaced by a no-op) beside gcc -fsyntax-only on the generated C"
mkdir -p "$work/nogcc"
printf '#!/bin/sh\nexit 0\n' >"$work/nogcc/gcc"
chmod +x "$work/nogcc/gcc"
for size in 10000 100000; do
  dir=$work/p$size
  mkdir -p "$dir"
  "$root/bench/make_program.sh" "$size" >"$dir/prog.vyr"
  lines=$(wc -l <"$dir/prog.vyr")
  front="cd $dir && rm -rf .vyr_cache && PATH=$work/nogcc:\$PATH $vyr build prog.vyr"
  t_vyr=$(cpu_seconds 3 bash -c "$front")
  kb=$(peak_kb bash -c "$front")
  t_gcc=$(cpu_seconds 3 gcc -fsyntax-only -I"$build" "$dir/prog.c")
  awk -v n="$lines" -v a="$t_vyr" -v b="$t_gcc" -v kb="$kb" 'BEGIN {
    printf "%6d lines: vyr %9.0f lines/s   gcc -fsyntax-only %9.0f lines/s   ratio %5.2f   peak %.0f bytes/line   (goal: 1,000,000 lines/s, 200 bytes/line)\n",
      n, n / a, n / b, b / a, kb * 1024 / n }'
done

echo "== vyr run hello.vyr beside gcc hello.c -o hello && ./hello"
cp "$root/examples/hello.vyr" "$work/hello.vyr"
printf '#include <stdio.h>\nint main(void) { puts("Hello, world!"); return 0; }\n' >"$work/hello.c"
t_cold=$(cpu_seconds 3 bash -c "cd $work && rm -rf .vyr_cache && $vyr run hello.vyr")
(cd "$work" && "$vyr" run hello.vyr >/dev/null)
t_warm=$(cpu_seconds 3 bash -c "cd $work && $vyr run hello.vyr")
t_c=$(cpu_seconds 3 bash -c "cd $work && gcc hello.c -o hello_c && ./hello_c")
awk -v c="$t_cold" -v w="$t_warm" -v g="$t_c" 'BEGIN {
  printf "cold: vyr %.3f s   gcc+run %.3f s   ratio %5.2f\n", c, g, g / c
  printf "warm: vyr %.3f s   gcc+run %.3f s   ratio %5.2f\n", w, g, g / w }'

echo "== runtime (ratio: vyr's speed over the other's; goals: parse 2, stringify 3, SHA-256 0.9 and 0.9)"
"$build/json_sha_bench" json
"$build/json_sha_bench" sha
# Leaf 7 EBX bit 29 is the SHA extensions; OpenSSL then runs its best other code.
OPENSSL_ia32cap=":~0x20000000" "$build/json_sha_bench" sha-portable
