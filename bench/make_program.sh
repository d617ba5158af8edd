#!/usr/bin/env bash
# Writes a Vyr program of about LINES lines to standard output: one struct
# and as many small functions (loops, arithmetic, a struct literal, a branch)
# as fit, each called once from main. Usage: bench/make_program.sh LINES
set -euo pipefail
lines=${1:?usage: make_program.sh LINES}
awk -v lines="$lines" 'BEGIN {
    print "struct Point {\n    x: Int,\n    y: Int,\n}\n"
    n = int((lines - 10) / 16); if (n < 1) n = 1
    for (i = 0; i < n; i++) {
        printf "fn f%d(n: Int) -> Int {\n", i
        print  "    let mut total = n;"
        print  "    let mut i = 0;"
        printf "    while i < %d {\n", 3 + i % 9
        printf "        total = total + i * %d - (n %% 7);\n", 1 + i % 5
        print  "        i = i + 1;"
        print  "    }"
        print  "    let p = Point { x: total, y: n };"
        print  "    if p.x > 100 {"
        print  "        return p.x - p.y;"
        print  "    }"
        print  "    return total;"
        print  "}\n"
    }
    print "fn main() {\n    let mut sum = 0;"
    for (i = 0; i < n; i++) printf "    sum = sum + f%d(%d);\n", i, i % 50
    print "    println(\"done\");\n}"
}'
