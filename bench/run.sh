#!/usr/bin/env bash
# Builds the runtime archive (-O2) and the JSON / SHA-256 benchmark against it,
# then runs the benchmark once. Needs libcjson-dev and libssl-dev.
# Usage: bench/run.sh [BUILD_DIR]   (default: build-bench/ beside bench/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target vyrrt >/dev/null
gcc -O2 -std=gnu11 -Wall -Wextra -I"$root/runtime" "$root/bench/json_sha_bench.c" \
  "$build/lib/libvyrrt.a" -lcjson -lcrypto -lm -lpthread -o "$build/json_sha_bench"
"$build/json_sha_bench"
