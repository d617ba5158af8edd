#!/bin/sh
# Builds and runs the generated programs of seeds FIRST .. FIRST+COUNT-1:
# each must build with vyr, its C must compile with the -Werror flags below,
# and its output must equal the output vyr-gen computed for it. A failing
# program stays in WORK/seed_N with what went wrong; passing ones are removed.
#
#   run_generated.sh VYR VYR_GEN ROOT WORK FIRST COUNT
set -u
vyr=$1 gen=$2 root=$3 work=$4 first=$5 count=$6
werror="-Werror=implicit-function-declaration -Werror=int-conversion"
werror="$werror -Werror=incompatible-pointer-types -Werror=return-type"

mkdir -p "$work" || exit 1
failed=0
seed=$first
last=$((first + count))
while [ "$seed" -lt "$last" ]; do
    dir="$work/seed_$seed"
    rm -rf "$dir" && mkdir -p "$dir" || exit 1
    fail() {
        echo "seed $seed: $1 (kept in $dir)"
        failed=$((failed + 1))
    }
    if ! "$gen" --seed "$seed" --program "$dir/g.vyr" --expected "$dir/expected"; then
        fail "vyr-gen failed"
    elif ! (cd "$dir" && "$vyr" build g.vyr >build.log 2>&1); then
        fail "vyr build failed"
    elif ! gcc -std=gnu11 -fsyntax-only -I"$root" -I"$root/runtime" -I"$root/include" $werror \
            "$dir/g.merged.c" >"$dir/werror.log" 2>&1; then
        fail "the C does not compile with $werror"
    elif ! (cd "$dir" && timeout 20 ./g >actual 2>stderr.log); then
        fail "the program failed"
    elif ! cmp -s "$dir/expected" "$dir/actual"; then
        fail "wrong output"
    else
        rm -rf "$dir"
    fi
    seed=$((seed + 1))
done
echo "$count generated programs from seed $first, $failed failed"
[ "$failed" -eq 0 ]
