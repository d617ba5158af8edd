#!/usr/bin/env bash
# Writes a Vyr program to standard output whose main holds one chain of LINKS
# links of one kind:
#   binary  1 + 1 + ... + 1 (LINKS operands)      cast    n as Int as Int ...
#   try     y? ... ?                              field   p.x.x ...
#   await   f.await.await ...                     index   v[0][0] ...
#   method  s.trim().trim() ...                   elseif  if .. else if .. (LINKS branches)
# Usage: bench/make_chain.sh KIND LINKS
set -euo pipefail
kind=${1:?usage: make_chain.sh KIND LINKS}
links=${2:?usage: make_chain.sh KIND LINKS}
awk -v kind="$kind" -v n="$links" 'BEGIN {
    if (kind == "binary") {
        printf "fn main() {\n    let x = 1"
        for (i = 1; i < n; i++) printf " + 1"
        print "\n    println(x)\n}"
    } else if (kind == "elseif") {
        print "fn pick(n: Int) -> Int {\n    if n == 0 {\n        0"
        for (i = 1; i < n; i++) printf "    } else if n == %d {\n        %d\n", i, i
        print "    } else {\n        -1\n    }\n}\nfn main() {\n    println(pick(3))\n}"
    } else if (kind == "try") {
        printf "fn get(y: Option<Int>) -> Option<Int> {\n    let x = y"
        for (i = 0; i < n; i++) printf "?"
        print "\n    Some(x)\n}\nfn main() {\n    let r = get(Some(1))\n}"
    } else {
        if (kind == "cast") { head = "    let n = 1\n    let x = n"; link = " as Int" }
        else if (kind == "field") { head = "    let p = P { x: 1 }\n    let x = p"; link = ".x" }
        else if (kind == "await") { head = "    let f = 1\n    let x = f"; link = ".await" }
        else if (kind == "index") { head = "    let v = vec![1]\n    let x = v"; link = "[0]" }
        else if (kind == "method") { head = "    let s = \"a\"\n    let x = s"; link = ".trim()" }
        else { print "make_chain.sh: unknown kind " kind > "/dev/stderr"; exit 2 }
        if (kind == "field") print "struct P {\n    x: Int,\n}"
        printf "fn main() {\n%s", head
        for (i = 0; i < n; i++) printf "%s", link
        print "\n    println(x)\n}"
    }
}'
