#!/bin/sh
# Chains of every kind at 100,000 links, made by bench/make_chain.sh, built
# with the real vyr: each ends with its exit code and message, never with a
# signal. An operator chain of 100,000 operands is built and run; postfix
# chains (`?`, fields, `.await`, indexes, method calls, casts) and else-if
# chains of that length are refused with a parse error at their line.
# Usage: run_chains.sh VYR MAKE_CHAIN WORK_DIR
set -u
vyr=$1
make_chain=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
failed=0

# check KIND LINKS EXIT TEXT: TEXT must appear in the output (stdout and
# stderr together), the exit code must be EXIT.
check() {
  kind=$1 links=$2 want_exit=$3 text=$4
  file=${kind}_$links.vyr
  bash "$make_chain" "$kind" "$links" >"$file" || { echo "cannot make $file"; failed=1; return; }
  "$vyr" run "$file" >"$kind.out" 2>&1
  code=$?
  if [ "$code" -ne "$want_exit" ]; then
    echo "FAIL $file: exit code $code, expected $want_exit"
    head -c 2000 "$kind.out"
    failed=1
  elif ! grep -qF -- "$text" "$kind.out"; then
    echo "FAIL $file: output lacks \"$text\""
    head -c 2000 "$kind.out"
    failed=1
  else
    echo "ok   $file: exit $code"
  fi
}

check binary 100000 0 "100000"
check binary 100001 1 "Operator chain too long: more than 100000 operands"
check elseif 100000 1 "else if chain too long: more than 10000 else if branches"
for kind in try field await index method cast; do
  check "$kind" 100000 1 "Postfix chain too long"
done
# The message points at the line of the chain.
grep -qF -- "try_100000.vyr:2:" try.out || { echo "FAIL try: no place in the message"; failed=1; }
exit $failed
