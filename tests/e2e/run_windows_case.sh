#!/usr/bin/env bash
# Runs one end-to-end case on the Windows road: the case is copied into a
# fresh directory and run there with `VYR run <case>.vyr`, where VYR runs the
# Windows toolchain under Wine (tests/wine). What it prints is compared with
# the same expected files as on Linux (see e2e_runner.cpp): <case>.stdout after
# the "Compiled: ..." line (the whole output for a case whose build fails,
# which expects an exit code other than 0), <case>.stderr when present,
# <case>.exit (else 0),
# and <case>.runs runs in the same directory; <case>.modules/ is copied beside
# the case. Windows writes line ends as
# CR LF; they are read as LF.
#
# A case that cannot work on Windows has a file <case>.not-on-windows beside
# it saying why; the case is then reported as skipped (exit code 77) with that
# reason.
#
#   run_windows_case.sh VYR CASE.vyr
set -uo pipefail
export LC_ALL=C
vyr=$1
input=$2
base=${input%.vyr}
name=$(basename "$input")

if [ -f "$base.not-on-windows" ]; then
  echo "SKIP: $name does not run on Windows: $(cat "$base.not-on-windows")"
  exit 77
fi

number_beside() {
  if [ -f "$base.$1" ]; then tr -d ' \r\n' <"$base.$1"; else echo "$2"; fi
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/work"
cp "$input" "$scratch/work/"
[ -d "$base.modules" ] && cp -R "$base.modules/." "$scratch/work/"

failed=0
fail() {
  echo "FAIL: $name run $run: $*"
  failed=1
}

# Shows the difference between an expected file and what was produced.
compare() {
  local what=$1 expected=$2 actual=$3
  if ! cmp -s "$expected" "$actual"; then
    fail "$what differs from $(basename "$expected")"
    diff -u "$expected" "$actual" | sed -n '3,40p'
  fi
}

want_exit=$(number_beside exit 0)
runs=$(number_beside runs 1)
for run in $(seq 1 "$runs"); do
  (cd "$scratch/work" && "$vyr" run "$name") </dev/null >"$scratch/raw-out" 2>"$scratch/raw-err"
  code=$?
  tr -d '\r' <"$scratch/raw-out" >"$scratch/out"
  tr -d '\r' <"$scratch/raw-err" >"$scratch/err"
  if [ "$code" -ne "$want_exit" ]; then
    fail "exit code $code, expected $want_exit"
    echo "--- standard error"
    cat "$scratch/err"
  fi
  if [[ "$(head -n 1 "$scratch/out")" != "Compiled: "* ]]; then
    [ "$want_exit" -eq 0 ] && fail "vyr printed no \"Compiled:\" line"
    cp "$scratch/out" "$scratch/program-out"
  else
    tail -n +2 "$scratch/out" >"$scratch/program-out"
  fi
  compare "standard output" "$base.stdout" "$scratch/program-out"
  [ -f "$base.stderr" ] && compare "standard error" "$base.stderr" "$scratch/err"
done
[ "$failed" -eq 0 ] && echo "PASS: $name"
exit "$failed"
