#!/usr/bin/env bash
# Writes a Vyr program to standard output with TYPES enums declared before
# main and, in main, one use of each enum's unit variant beside one field
# read of a struct: each use finds its type among all declared types, so the
# build's time shows whether that search grows with the number of types.
# Usage: bench/make_types.sh TYPES
set -euo pipefail
types=${1:?usage: make_types.sh TYPES}
awk -v n="$types" 'BEGIN {
    print "struct P {\n    x: Int,\n}\n"
    for (i = 0; i < n; i++) printf "enum E%d { A%d, B%d(Int) }\n", i, i, i
    print "fn main() {\n    let mut t = 0\n    let p = P { x: 1 }"
    for (i = 0; i < n; i++) printf "    let u%d = E%d.A%d\n    t = t + p.x\n", i, i, i
    print "    println(t)\n}"
}'
