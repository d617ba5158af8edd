#!/usr/bin/env bash
# Builds the runtime archive (-O2) and the channel benchmark against it, then
# runs the benchmark once (1x1 and 4x4 threads, channel beside a plain
# mutex-and-condition-variable queue).
# Usage: bench/run_channels.sh [BUILD_DIR]   (default: build-bench/ beside bench/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target vyrrt >/dev/null
gcc -O2 -std=gnu11 -Wall -Wextra -I"$root/runtime" "$root/bench/channel_bench.c" \
  "$build/lib/libvyrrt.a" -lm -lpthread -o "$build/channel_bench"
"$build/channel_bench"
