#!/usr/bin/env bash
# Builds an optimised toolchain and runtime into build-bench/ and prints each
# figure beside its baseline, with the ratio and the goal it is held to:
#   - the front end (lex, parse, check, C generation; GCC replaced by a no-op)
#     on generated 10k, 100k and 1M-line programs: source lines/s, peak memory
#     per source line, and the time of `gcc -fsyntax-only` on the C it wrote
#     (ratio: gcc's time over vyr's, so above 1 means vyr is faster);
#   - one chain of 10k, 100k and 1M links of each kind (operators, else if,
#     `?`, fields, `.await`, indexes, method calls, casts), built the same way;
#   - 1k, 10k and 100k enums each used once in main, built the same way;
#   - `vyr run hello.vyr` cold (empty build cache) and warm, beside
#     `gcc hello.c -o hello && ./hello`;
#   - JSON parse and stringify beside cJSON, SHA-256 beside OpenSSL as it runs
#     by default and with its SHA instructions masked (OPENSSL_ia32cap).
# Times are CPU time (user + system, children included), the least of a few
# runs, so a busy machine disturbs them less than wall-clock time would.
# Installs the Debian packages it needs (scripts/deps.sh). Run by hand; never a test.
# Usage: bench/run.sh [BUILD_DIR]   (default: build-bench/ beside bench/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$root/scripts/deps.sh" base bench

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" >/dev/null
gcc -O2 -std=gnu11 -Wall -Wextra -I"$root/runtime" "$root/bench/json_sha_bench.c" \
  "$build/lib/libvyrrt.a" -lcjson -lcrypto -lm -lpthread -o "$build/json_sha_bench"
vyr=$build/bin/vyr

# measure RUNS CMD...: runs CMD RUNS times and prints the least CPU seconds
# (user + system, from the shell's millisecond timer) and the largest peak
# resident set in KiB (from /usr/bin/time). CMD's own output is discarded; a
# failing CMD stops the script.
measure() {
  local runs=$1 best= peak=0
  shift
  for _ in $(seq "$runs"); do
    local TIMEFORMAT='%3U %3S'
    if ! { time /usr/bin/time -o "$work/rss" -f '%M' "$@" >/dev/null 2>"$work/stderr"; } 2>"$work/time"; then
      echo "failed: $*" >&2
      cat "$work/stderr" >&2
      exit 1
    fi
    local user sys kb t
    read -r user sys <"$work/time"
    kb=$(tail -1 "$work/rss")
    t=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }')
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
    if [ "$kb" -gt "$peak" ]; then peak=$kb; fi
  done
  echo "$best $peak"
}

echo "== front end (GCC replaced by a no-op) beside gcc -fsyntax-only on the generated C"
echo "   goal: 1,000,000 lines/s at 100k lines, linear from 10k to 1M, at most 200 bytes/line"
mkdir -p "$work/nogcc"
printf '#!/bin/sh\nexit 0\n' >"$work/nogcc/gcc"
chmod +x "$work/nogcc/gcc"
for size in 10000 100000 1000000; do
  dir=$work/p$size
  mkdir -p "$dir"
  "$root/bench/make_program.sh" "$size" >"$dir/prog.vyr"
  lines=$(wc -l <"$dir/prog.vyr")
  runs=3
  [ "$size" -ge 1000000 ] && runs=1
  read -r t_vyr kb < <(measure "$runs" bash -c \
    "cd '$dir' && rm -rf .vyr_cache && PATH='$work/nogcc':\$PATH '$vyr' build prog.vyr")
  read -r t_gcc _ < <(measure "$runs" gcc -fsyntax-only -I"$build" -I"$build/runtime" -I"$build/include" "$dir/prog.c")
  awk -v n="$lines" -v a="$t_vyr" -v b="$t_gcc" -v kb="$kb" 'BEGIN {
    printf "%8d lines: vyr %6.3f s %9.0f lines/s   gcc -fsyntax-only %6.3f s %9.0f lines/s   ratio %5.2f   peak %4.0f bytes/line\n",
      n, a, n / a, b, n / b, b / a, kb * 1024 / n }'
done

echo "== one chain of N links (bench/make_chain.sh), vyr build with GCC replaced by a no-op"
echo "   goal: linear in N, never a signal; past a limit (100,000 operands, 10,000 else-if"
echo "   branches, 1,000 postfix steps) the time is the time to the parse error"
for kind in binary elseif try field await index method cast; do
  for links in 10000 100000 1000000; do
    dir=$work/chain_${kind}_$links
    mkdir -p "$dir"
    "$root/bench/make_chain.sh" "$kind" "$links" >"$dir/prog.vyr"
    # Exit code 1 (the limit's error) counts as an answer; a signal fails.
    read -r t kb < <(measure 1 bash -c \
      "cd '$dir' && rm -rf .vyr_cache; PATH='$work/nogcc':\$PATH '$vyr' build prog.vyr; [ \$? -lt 128 ]")
    awk -v k="$kind" -v n="$links" -v t="$t" -v kb="$kb" 'BEGIN {
      printf "%-7s %8d links: %7.3f s  %7.3f us/link  peak %7.0f KiB\n", k, n, t, t * 1e6 / n, kb }'
  done
done

echo "== N enums and N uses of them (bench/make_types.sh), vyr build with GCC replaced by a no-op"
echo "   goal: linear in N"
for types in 1000 10000 100000; do
  dir=$work/types_$types
  mkdir -p "$dir"
  "$root/bench/make_types.sh" "$types" >"$dir/prog.vyr"
  read -r t kb < <(measure 1 bash -c \
    "cd '$dir' && rm -rf .vyr_cache && PATH='$work/nogcc':\$PATH '$vyr' build prog.vyr")
  awk -v n="$types" -v t="$t" -v kb="$kb" 'BEGIN {
    printf "types %8d: %7.3f s  %7.3f us/type  peak %7.0f KiB\n", n, t, t * 1e6 / n, kb }'
done

echo "== vyr run hello.vyr beside gcc hello.c -o hello && ./hello (ratio: gcc's time over vyr's)"
mkdir -p "$work/hello_vyr" "$work/hello_c"
cp "$root/examples/hello.vyr" "$work/hello_vyr/hello.vyr"
printf '#include <stdio.h>\nint main(void) { puts("Hello, world!"); return 0; }\n' >"$work/hello_c/hello.c"
read -r t_cold _ < <(measure 5 bash -c "cd '$work/hello_vyr' && rm -rf .vyr_cache && '$vyr' run hello.vyr")
(cd "$work/hello_vyr" && "$vyr" run hello.vyr >/dev/null)
read -r t_warm _ < <(measure 5 bash -c "cd '$work/hello_vyr' && '$vyr' run hello.vyr")
read -r t_c _ < <(measure 5 bash -c "cd '$work/hello_c' && gcc hello.c -o hello && ./hello")
awk -v c="$t_cold" -v w="$t_warm" -v g="$t_c" 'BEGIN {
  printf "cold: vyr %.3f s   gcc+run %.3f s   ratio %5.2f\n", c, g, g / c
  printf "warm: vyr %.3f s   gcc+run %.3f s   ratio %5.2f\n", w, g, g / w }'

echo "== runtime (ratio: vyr's speed over the other's; goals: parse 2, stringify 3, SHA-256 0.9 and 0.9)"
"$build/json_sha_bench" json
"$build/json_sha_bench" sha
# Leaf 7 EBX bit 29 is the SHA extensions; OpenSSL then runs its best other code.
OPENSSL_ia32cap=":~0x20000000" "$build/json_sha_bench" sha-portable
